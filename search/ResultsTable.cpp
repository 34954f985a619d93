/*
 * Turns index statement results into ResultRows and holds them as a shared hit list, together with
 * a sort order and excerpt terms. Any replacement of the hits resets the order to relevance and
 * clears the terms. Empty tables share one static list, so m_hits is never null. Row reads and
 * path checks are delegated to the hit list in the current order.
 */
#include "search/ResultsTable.h"

#include "search/KeptRows.h"

namespace {

// Column by name without regard to case; the provider's own lookup lives in
// the indexer library, which this table does not need to link.
int columnIndex(const StatementResult& result, const char* name)
{
    // Exact match first, then a case-insensitive scan, so a column "Path" is still found for
    // "PATH". Returns -1 when neither matches.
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
    // Invalid, null or non-numeric values give no value, so a missing column leaves the row's date
    // empty.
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

// One empty list serves every empty table: each page request clears its table.
const ResultsTable::SharedHits& noHits()
{
    // A function-local static, created once on first use.
    static const ResultsTable::SharedHits empty =
        std::make_shared<const KeptRows>(std::vector<ResultRow>());
    return empty;
}

} // namespace

ResultsTable::ResultsTable() : m_hits(noHits()) {}

ResultRow ResultsTable::rowFrom(const StatementResult& result, const QVariantList& values)
{
    const auto cell = [&](const char* name) {
        const int column = columnIndex(result, name);
        // A missing column or a short row gives an invalid QVariant, which leaves the field empty.
        return column >= 0 && column < values.size() ? values.at(column) : QVariant();
    };
    ResultRow row;
    const QVariant path = cell("PATH");
    row.FILENAME = cell("FILENAME").toString();
    row.PATH = path.toString();
    // nativePath is filled only when the path arrives as bytes; a string path leaves it empty.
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
    // Reversing puts the best hit first: rows delivered as [c, b, a] become [a, b, c].
    for (auto it = result.rows.rbegin(); it != result.rows.rend(); ++it)
        rows.push_back(rowFrom(result, *it));
    setRows(std::move(rows));
}

void ResultsTable::setRows(std::vector<ResultRow> rows)
{
    share(std::make_shared<const KeptRows>(std::move(rows)));
}

void ResultsTable::share(SharedHits hits)
{
    // A null list becomes the shared empty one, so count() and rows() never dereference null.
    if (!hits)
        hits = noHits();
    m_hits = std::move(hits);
    m_order = HitOrder::Relevance;
    m_excerptTerms.clear();
}

void ResultsTable::clear()
{
    share(nullptr);
}

std::optional<HitOrder> ResultsTable::orderFor(const QString& key)
{
    // Upper-casing makes the key case-insensitive, so "Size" and "size" both map to Size.
    const QString field = key.toUpper();
    if (field == QLatin1String("RELEVANCY"))
        return HitOrder::Relevance;
    if (field == QLatin1String("FILENAME"))
        return HitOrder::Name;
    if (field == QLatin1String("PATH"))
        return HitOrder::Path;
    if (field == QLatin1String("SIZE"))
        return HitOrder::Size;
    if (field == QLatin1String("DATE"))
        return HitOrder::Date;
    return std::nullopt;
}

void ResultsTable::sortBy(const QString& key)
{
    // An unknown key changes nothing.
    if (const std::optional<HitOrder> order = orderFor(key))
        m_order = *order;
}

std::vector<ResultRow> ResultsTable::rows(qsizetype first, qsizetype n) const
{
    return m_hits->rows(m_order, first, n);
}

bool ResultsTable::containsPath(const QByteArray& nativePath) const
{
    return m_hits->containsPath(nativePath);
}
