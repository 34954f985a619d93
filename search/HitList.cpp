/*
 * Keeps, for the life of one hit list, the pages of rows and the excerpts it has already made, so
 * showing a page again reads nothing from the catalogue. Both methods look up under m_keptMutex,
 * do the slow reading with the lock released, then store under the lock again.
 */
#include "search/HitList.h"

std::vector<ResultRow> HitList::pageRows(HitOrder order, qsizetype first, qsizetype n) const
{
    const auto key = std::make_tuple(order, first, n);
    {
        const std::lock_guard lock(m_keptMutex);
        if (const auto kept = m_pages.find(key); kept != m_pages.end())
            return kept->second;
    }
    // If two threads miss the same page at once, both read it; emplace keeps the first copy
    // stored.
    std::vector<ResultRow> page = rows(order, first, n);
    const std::lock_guard lock(m_keptMutex);
    m_pages.emplace(key, page);
    return page;
}

std::vector<QString> HitList::excerpts(const std::vector<ResultRow>& rows,
                                       const std::vector<ExcerptTerm>& terms) const
{
    std::vector<QString> excerpts(rows.size());
    std::vector<ResultRow> missing;
    std::vector<size_t> missingAt;
    {
        const std::lock_guard lock(m_keptMutex);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Rows with id 0 are never looked up or kept, so their texts are read every time.
            const auto kept = rows[i].id != 0 ? m_excerpts.find(rows[i].id) : m_excerpts.end();
            if (kept != m_excerpts.end()) {
                excerpts[i] = kept->second;
            } else {
                missing.push_back(rows[i]);
                missingAt.push_back(i);
            }
        }
    }
    if (missing.empty())
        return excerpts;
    const std::vector<std::optional<std::string>> found = texts(missing);
    const std::lock_guard lock(m_keptMutex);
    for (size_t j = 0; j < missing.size(); ++j) {
        QString& excerpt = excerpts[missingAt[j]];
        if (j < found.size() && found[j])
            excerpt = Excerpt::html(*found[j], terms);
        // An empty excerpt is kept too, so a row without a text is not asked for again.
        if (missing[j].id != 0)
            m_excerpts[missing[j].id] = excerpt;
    }
    return excerpts;
}
