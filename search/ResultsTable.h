#pragma once

#include "search/HitList.h"

#include <memory>

// The hits of the last index query in the order the pages show them. It holds
// a search's HitList and the order asked for, and reads a hit's row only when
// a page shows it, so a word found in 200 000 files costs the pages shown,
// not a copy of every name and path.
class ResultsTable
{
public:
    ResultsTable();
    using SharedHits = std::shared_ptr<const HitList>;

    // A row of a statement's result; values of the wrong type are left empty.
    static ResultRow rowFrom(const StatementResult& result, const QVariantList& values);

    // Replaces the content with the statement's rows in reverse delivery
    // order: the index delivers the least relevant hit first, so the best
    // hit leads. Values of the wrong type are left empty.
    void fill(const StatementResult& result);
    // For tests and callers that build a table themselves: rows in table order.
    void setRows(std::vector<ResultRow> rows);
    // A search's hits, in relevancy order until sorted.
    void share(SharedHits hits);
    // "relevancy" keeps the fill order; "filename", "path", "size" and "date"
    // (any case) sort ascending by that field, ties in relevancy order.
    // Any other key leaves the order as it is.
    void sortBy(const QString& key);
    // The order a sort key names; nothing for another key.
    static std::optional<HitOrder> orderFor(const QString& key);
    void clear();

    qsizetype count() const { return m_hits->count(); }
    // At most n rows from position first on, read when asked; a file that
    // left the catalogue since the search is left out.
    std::vector<ResultRow> rows(qsizetype first, qsizetype n) const;
    std::vector<ResultRow> rows() const { return rows(0, count()); }
    // rows(first, n) for a page, kept with the hits (HitList::pageRows).
    std::vector<ResultRow> pageRows(qsizetype first, qsizetype n) const
    {
        return m_hits->pageRows(m_order, first, n);
    }
    bool containsPath(const QByteArray& nativePath) const;
    // What the excerpts of these hits mark (the search's terms); cleared with the hits.
    void setExcerptTerms(std::vector<ExcerptTerm> terms) { m_excerptTerms = std::move(terms); }
    // The excerpts of rows read from this table, in their order (HitList::excerpts).
    std::vector<QString> excerpts(const std::vector<ResultRow>& rows) const
    {
        return m_hits->excerpts(rows, m_excerptTerms);
    }

    SharedHits sharedHits() const { return m_hits; }

private:
    SharedHits m_hits;
    HitOrder m_order = HitOrder::Relevance;
    std::vector<ExcerptTerm> m_excerptTerms;
};
