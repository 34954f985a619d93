/*
 * Serves pages of one statement's hits from windows of ids fetched lazily from the catalogue, then
 * turns ids into rows. The constructor fetches the count and the first window in its order. rows()
 * picks the window from the start or the end under the mutex, widens it when the page runs past
 * it, and slices the ids. It then fetches the rows outside the lock.
 */
#include "search/CatalogHitList.h"

#include <algorithm>

CatalogHitList::CatalogHitList(CatalogHits catalog, QString statement, HitOrder order)
    : m_catalog(std::move(catalog)), m_statement(std::move(statement))
{
    HitWindow window = m_catalog.first(m_statement, order, kFirstWindow);
    m_count = static_cast<qsizetype>(window.count);
    m_windows.emplace(order, std::move(window.ids));
}

std::vector<ResultRow> CatalogHitList::rows(HitOrder order, qsizetype first, qsizetype n) const
{
    std::vector<ResultRow> rows;
    // Clamped to the count: with first 390, n 20 and count 400, end is 400. A negative n leaves an
    // empty page.
    const qsizetype end = std::min(m_count, first + std::max<qsizetype>(n, 0));
    if (first < 0 || first >= end)
        return rows;
    std::vector<qint64> ids;
    {
        std::lock_guard lock(m_mutex);
        // Reached from where it is nearer: from the end, the page's last row
        // is the first one needed.
        const bool fromEnd = m_catalog.last && m_count - first < end;
        std::vector<qint64>& window = (fromEnd ? m_tails : m_windows)[order];
        // From the end, the window must reach position first: count 1000 and first 900 need 100
        // ids.
        const auto wanted = static_cast<size_t>(fromEnd ? m_count - first : end);
        if (window.size() < wanted) {
            // Widened at least twofold and to kFirstWindow, never past the count: with 400 held
            // and 500 wanted, 800 are fetched.
            const size_t limit = std::min(std::max({wanted, 2 * window.size(), kFirstWindow}),
                                          static_cast<size_t>(m_count));
            window = (fromEnd ? m_catalog.last : m_catalog.first)(m_statement, order, limit).ids;
        }
        if (fromEnd) {
            // Position p is window[count - 1 - p]; the catalogue may hold fewer by now.
            for (qsizetype at = first; at < end; ++at)
                if (const auto back = static_cast<size_t>(m_count - 1 - at); back < window.size())
                    ids.push_back(window[back]);
        } else {
            // Both bounds are clipped to the window, since the catalogue may return fewer ids than
            // asked.
            const auto from = std::min(window.size(), static_cast<size_t>(first));
            const auto to = std::min(window.size(), wanted);
            ids.assign(window.begin() + static_cast<qsizetype>(from),
                       window.begin() + static_cast<qsizetype>(to));
        }
    }
    // Ids whose row no longer exists are dropped, so a page may come back short.
    for (auto& row : m_catalog.rows(ids))
        if (row)
            rows.push_back(std::move(*row));
    return rows;
}

std::vector<std::optional<std::string>>
CatalogHitList::texts(const std::vector<ResultRow>& rows) const
{
    if (!m_catalog.texts)
        return HitList::texts(rows);
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const ResultRow& row : rows)
        ids.push_back(row.id);
    return m_catalog.texts(ids);
}

bool CatalogHitList::containsPath(const QByteArray& nativePath) const
{
    const std::optional<qint64> id = m_catalog.idOfPath(nativePath);
    return id && m_catalog.holds(m_statement, *id);
}
