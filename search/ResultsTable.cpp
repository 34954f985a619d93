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

// Ranks from 1 in the order of less; equal values share theirs.
template <typename Less>
void assignRanks(std::vector<StatementHit>& hits, quint32 StatementHit::*rank, Less less)
{
    std::vector<quint32> order(hits.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), less);
    for (size_t i = 0; i < order.size(); ++i)
        hits[order[i]].*rank = i > 0 && !less(order[i - 1], order[i]) ? hits[order[i - 1]].*rank
                                                                      : static_cast<quint32>(i + 1);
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
                        PathFinder find)
{
    std::reverse(leastRelevantFirst.begin(), leastRelevantFirst.end());
    leastRelevantFirst.shrink_to_fit();
    share(std::make_shared<const Hits>(
              Hits{std::move(leastRelevantFirst), std::move(read), std::move(find)}),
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
    const auto& all = *kept;
    assignRanks(hits, &StatementHit::nameRank, [&](quint32 a, quint32 b) {
        return PathOrder::compare(all[a].FILENAME, all[b].FILENAME) < 0;
    });
    assignRanks(hits, &StatementHit::pathRank, [&](quint32 a, quint32 b) {
        return PathOrder::compare(all[a].PATH, all[b].PATH) < 0;
    });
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
    share(std::make_shared<const Hits>(Hits{std::move(hits), std::move(read), std::move(find)}),
          nullptr);
}

ResultsTable::SharedHits ResultsTable::noHits()
{
    static const SharedHits empty = std::make_shared<const Hits>(
        Hits{{},
             [](const std::vector<qint64>&) { return std::vector<std::optional<ResultRow>>(); },
             [](const QByteArray&) {
                 return std::optional<qint64>();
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

void ResultsTable::sortBy(const QString& key)
{
    const QString field = key.toUpper();
    if (field == QLatin1String("RELEVANCY")) {
        m_order.reset();
        return;
    }
    const std::vector<StatementHit>& hits = m_hits->bestFirst;
    std::function<bool(quint32, quint32)> less;
    if (field == QLatin1String("FILENAME"))
        less = [&](quint32 a, quint32 b) {
            return hits[a].nameRank < hits[b].nameRank;
        };
    else if (field == QLatin1String("PATH"))
        less = [&](quint32 a, quint32 b) {
            return hits[a].pathRank < hits[b].pathRank;
        };
    else if (field == QLatin1String("SIZE"))
        less = [&](quint32 a, quint32 b) {
            return hits[a].size < hits[b].size;
        };
    else if (field == QLatin1String("DATE"))
        less = [&](quint32 a, quint32 b) {
            return hits[a].writeKey < hits[b].writeKey;
        };
    else
        return;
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
