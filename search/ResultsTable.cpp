#include "search/ResultsTable.h"

#include "indexer/PathOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Column by name without regard to case; the provider's own lookup lives in
// the indexer library, which this table does not need to link.
int columnIndex(const StatementResult& result, const char* name)
{
    const int index = static_cast<int>(result.columns.indexOf(QString::fromLatin1(name), 0));
    if (index >= 0)
        return index;
    for (int i = 0; i < result.columns.size(); ++i) {
        if (result.columns.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

std::optional<double> toDate(const QVariant& value)
{
    bool ok = false;
    const double days = value.toDouble(&ok);
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return days;
}

std::optional<qint64> toSize(const QVariant& value)
{
    bool ok = false;
    const qint64 bytes = value.toLongLong(&ok);
    if (!value.isValid() || value.isNull() || !ok)
        return std::nullopt;
    return bytes;
}

// An empty value sorts first, as an empty field does.
constexpr qint64 kEmpty = std::numeric_limits<qint64>::min();

// Tells the place of rows 0..count-1 in the order of less; equal ones share it.
template <typename Less> void rank(size_t count, Less less, const RankVisitor& visit)
{
    std::vector<quint32> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    quint32 place = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i == 0 || less(order[i - 1], order[i]))
            place = static_cast<quint32>(i + 1);
        visit(order[i], place);
    }
}

} // namespace

ResultRow ResultsTable::rowFrom(const StatementResult& result, const QVariantList& values)
{
    const auto cell = [&](const char* name) {
        const int column = columnIndex(result, name);
        return column >= 0 && column < values.size() ? values.at(column) : QVariant();
    };
    ResultRow row;
    const QVariant path = cell("PATH");
    row.FILENAME = cell("FILENAME").toString();
    row.PATH = path.toString();
    if (path.typeId() == QMetaType::QByteArray)
        row.nativePath = path.toByteArray();
    row.DATE = toDate(cell("WRITE"));
    row.SIZE = toSize(cell("SIZE"));
    return row;
}

void ResultsTable::fill(const StatementResult& result)
{
    std::vector<ResultRow> rows;
    rows.reserve(result.rows.size());
    for (auto it = result.rows.rbegin(); it != result.rows.rend(); ++it)
        rows.push_back(rowFrom(result, *it));
    setRows(std::move(rows));
}

void ResultsTable::fill(std::vector<StatementHit> leastRelevantFirst, RowReader read,
                        PathFinder find, TextRanker rank)
{
    std::reverse(leastRelevantFirst.begin(), leastRelevantFirst.end());
    share(std::make_shared<const Hits>(Hits{std::move(leastRelevantFirst), std::move(read),
                                            std::move(find), std::move(rank)}),
          nullptr);
}

void ResultsTable::setRows(std::vector<ResultRow> rows)
{
    auto kept = std::make_shared<const std::vector<ResultRow>>(std::move(rows));
    std::vector<StatementHit> hits(kept->size());
    for (size_t i = 0; i < hits.size(); ++i) {
        const ResultRow& row = (*kept)[i];
        hits[i].id = static_cast<qint64>(i);
        hits[i].size = row.SIZE.value_or(kEmpty);
        hits[i].writeKey = row.DATE ? std::llround(*row.DATE * 86400000.0) : kEmpty;
    }
    RowReader read = [kept](const std::vector<qint64>& ids) {
        std::vector<std::optional<ResultRow>> found;
        for (const qint64 id : ids)
            found.emplace_back((*kept)[static_cast<size_t>(id)]);
        return found;
    };
    PathFinder find = [kept](const QByteArray& nativePath) -> std::optional<qint64> {
        for (size_t i = 0; i < kept->size(); ++i)
            if ((*kept)[i].pathBytes() == nativePath)
                return static_cast<qint64>(i);
        return std::nullopt;
    };
    TextRanker ranker = [kept](bool byPath, const RankVisitor& visit) {
        const std::vector<ResultRow>& all = *kept;
        rank(
            all.size(),
            [&](quint32 a, quint32 b) {
                return byPath ? PathOrder::compare(all[a].PATH, all[b].PATH) < 0
                              : PathOrder::compare(all[a].FILENAME, all[b].FILENAME) < 0;
            },
            visit);
    };
    share(std::make_shared<const Hits>(
              Hits{std::move(hits), std::move(read), std::move(find), std::move(ranker)}),
          nullptr);
}

ResultsTable::SharedHits ResultsTable::noHits()
{
    static const SharedHits empty = std::make_shared<const Hits>(
        Hits{{},
             [](const std::vector<qint64>&) { return std::vector<std::optional<ResultRow>>(); },
             [](const QByteArray&) { return std::optional<qint64>(); },
             [](bool, const RankVisitor&) {
             }});
    return empty;
}

void ResultsTable::clear()
{
    share(nullptr, nullptr);
}

void ResultsTable::share(SharedHits hits, SharedOrder order)
{
    m_hits = hits ? std::move(hits) : noHits();
    m_order = std::move(order);
}

std::vector<quint32> ResultsTable::ranksOf(bool byPath) const
{
    // The hits' positions by id, to find where each ranked id stands; a hit
    // the ranking lacks (the catalogue changed in between) goes last.
    const std::vector<StatementHit>& hits = m_hits->bestFirst;
    std::vector<quint32> byId(hits.size());
    std::iota(byId.begin(), byId.end(), 0u);
    std::sort(byId.begin(), byId.end(),
              [&](quint32 a, quint32 b) { return hits[a].id < hits[b].id; });
    std::vector<quint32> ranks(hits.size(), std::numeric_limits<quint32>::max());
    m_hits->rank(byPath, [&](qint64 id, quint32 place) {
        const auto found =
            std::lower_bound(byId.begin(), byId.end(), id,
                             [&](quint32 at, qint64 wanted) { return hits[at].id < wanted; });
        if (found != byId.end() && hits[*found].id == id)
            ranks[*found] = place;
    });
    return ranks;
}

void ResultsTable::sortBy(const QString& key)
{
    const QString field = key.toUpper();
    if (field == QLatin1String("RELEVANCY")) {
        m_order.reset();
        return;
    }
    const std::vector<StatementHit>& hits = m_hits->bestFirst;
    std::vector<quint32> textRanks;
    std::function<bool(quint32, quint32)> less;
    if (field == QLatin1String("FILENAME") || field == QLatin1String("PATH")) {
        textRanks = ranksOf(field == QLatin1String("PATH"));
        less = [&](quint32 a, quint32 b) {
            return textRanks[a] < textRanks[b];
        };
    } else if (field == QLatin1String("SIZE")) {
        less = [&](quint32 a, quint32 b) {
            return hits[a].size < hits[b].size;
        };
    } else if (field == QLatin1String("DATE")) {
        less = [&](quint32 a, quint32 b) {
            return hits[a].writeKey < hits[b].writeKey;
        };
    } else {
        return;
    }
    std::vector<quint32> order(hits.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    m_order = std::make_shared<const std::vector<quint32>>(std::move(order));
}

std::vector<ResultRow> ResultsTable::rows(qsizetype first, qsizetype n) const
{
    std::vector<ResultRow> rows;
    const qsizetype end = std::min(count(), first + std::max<qsizetype>(n, 0));
    if (first < 0 || first >= end)
        return rows;
    std::vector<qint64> ids;
    ids.reserve(static_cast<size_t>(end - first));
    for (qsizetype i = first; i < end; ++i) {
        const size_t at = m_order ? (*m_order)[static_cast<size_t>(i)] : static_cast<size_t>(i);
        ids.push_back(m_hits->bestFirst[at].id);
    }
    for (auto& row : m_hits->read(ids))
        if (row)
            rows.push_back(std::move(*row));
    return rows;
}

bool ResultsTable::containsPath(const QByteArray& nativePath) const
{
    const std::optional<qint64> id = m_hits->find(nativePath);
    return id && std::any_of(m_hits->bestFirst.begin(), m_hits->bestFirst.end(),
                             [&](const StatementHit& hit) { return hit.id == *id; });
}
