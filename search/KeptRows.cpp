/*
 * Serves a fixed list of result rows, held best first, in any HitOrder through a permutation of
 * row positions. positions builds each permutation with a stable sort the first time an order is
 * asked for and caches it in m_orders, so rows with equal keys keep their relevance order. rows
 * takes the lock before calling positions and copies the requested slice through the permutation.
 * containsPath scans the stored rows directly.
 */
#include "search/KeptRows.h"

#include "indexer/PathOrder.h"

#include <algorithm>
#include <numeric>

namespace {

// An empty value sorts first, as an empty field does.
template <typename Value>
bool lessOptional(const std::optional<Value>& a, const std::optional<Value>& b)
{
    // An empty value is less than any set value, and two empty values are equal: empty before 5
    // gives true, 5 before empty gives false, and empty before empty gives false, so the stable
    // sort keeps empties in relevance order.
    return b.has_value() && (!a.has_value() || *a < *b);
}

} // namespace

const std::vector<size_t>& KeptRows::positions(HitOrder order) const
{
    auto found = m_orders.find(order);
    if (found != m_orders.end())
        return found->second;
    // Relevance leaves the identity permutation 0..n-1, which is the order the rows were given in.
    std::vector<size_t> sorted(m_rows.size());
    std::iota(sorted.begin(), sorted.end(), size_t{0});
    const auto by = [&](auto less) {
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](size_t a, size_t b) { return less(m_rows[a], m_rows[b]); });
    };
    switch (order) {
    case HitOrder::Relevance:
        break;
    case HitOrder::Name:
        by([](const ResultRow& a, const ResultRow& b) {
            return PathOrder::compare(a.FILENAME, b.FILENAME) < 0;
        });
        break;
    case HitOrder::Path:
        by([](const ResultRow& a, const ResultRow& b) {
            return PathOrder::compare(a.PATH, b.PATH) < 0;
        });
        break;
    case HitOrder::Size:
        by([](const ResultRow& a, const ResultRow& b) { return lessOptional(a.SIZE, b.SIZE); });
        break;
    case HitOrder::Date:
        by([](const ResultRow& a, const ResultRow& b) { return lessOptional(a.DATE, b.DATE); });
        break;
    }
    // positions takes no lock itself; rows holds m_mutex around it. The returned reference stays
    // valid later because std::map nodes do not move on insert.
    return m_orders.emplace(order, std::move(sorted)).first->second;
}

std::vector<ResultRow> KeptRows::rows(HitOrder order, qsizetype first, qsizetype n) const
{
    std::vector<ResultRow> rows;
    // Clamped end: with 10 rows, first 8 and n 5 give an end of 10, so two rows come back. A
    // negative n counts as 0 and returns nothing.
    const qsizetype end = std::min(count(), first + std::max<qsizetype>(n, 0));
    if (first < 0 || first >= end)
        return rows;
    std::lock_guard lock(m_mutex);
    const std::vector<size_t>& sorted = positions(order);
    for (qsizetype i = first; i < end; ++i)
        rows.push_back(m_rows[sorted[static_cast<size_t>(i)]]);
    return rows;
}

bool KeptRows::containsPath(const QByteArray& nativePath) const
{
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const ResultRow& row) { return row.pathBytes() == nativePath; });
}
