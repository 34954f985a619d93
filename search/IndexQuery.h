#pragma once

#include "search/CatalogHitList.h"
#include "search/Excerpt.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ResultsTable;

// Runs one statement against the file catalogue; throws StatementError.
using StatementRunner = std::function<StatementResult(const QString& statement)>;
// A token that changes whenever the catalogue may have changed; empty when
// that cannot be told.
using CatalogVersionProbe = std::function<std::optional<QByteArray>()>;

// The catalogue as the desktop search reaches it: by compact hits, or by
// statements answered with every row (small catalogues, tests). Without a
// version probe every search asks the catalogue again.
struct CatalogSource
{
    CatalogSource(StatementRunner runner, CatalogVersionProbe probe = {})
        : run(std::move(runner)), version(std::move(probe))
    {}
    CatalogSource(CatalogHits catalogHits, CatalogVersionProbe probe = {})
        : hits(std::move(catalogHits)), version(std::move(probe))
    {}
    // A source reading the catalogue through provider.
    static CatalogSource of(const StatementProvider& provider, CatalogVersionProbe probe = {});

    StatementRunner run;
    CatalogHits hits;
    CatalogVersionProbe version;
};

// The desktop search's question to the file index.
class IndexQuery
{
public:
    explicit IndexQuery(CatalogSource source);
    explicit IndexQuery(StatementRunner runner) : IndexQuery(CatalogSource(std::move(runner))) {}

    // The three-line statement for the search box's text: a phrase search
    // over every folder (quotes doubled, so the phrase is what was typed), or
    // the query its operators make. Throws QuerySyntaxError.
    static QString statementFor(const QString& text);
    // Replaces table with the hits for text, ordered by sortKey, and what
    // their excerpts mark: the phrase, the query's terms that must or may
    // occur (not the excluded ones), or with allWords each word. True when
    // there was at least one hit. Provider errors (QuerySyntaxError for a
    // text or statement that cannot be read) reach the caller; the
    // table is then left empty. While the catalogue is unchanged the hits of
    // the last text are reused, so paging and sorting cost no new search.
    // allWords looks for the files holding every word of text, in any order.
    bool LoadResults(const QString& text, const QString& sortKey, ResultsTable& table,
                     bool allWords = false) const;
    // How many files hold every word of a plain text of two words or more;
    // 0 for a query or a single word. Kept while the catalogue is unchanged.
    qint64 allWordsCount(const QString& text) const;

private:
    struct LastResults;
    struct Reading;
    static Reading readingOf(const QString& text, bool allWords);
    void search(const QString& statement, HitOrder order, ResultsTable& table) const;

    CatalogSource m_source;
    std::shared_ptr<LastResults> m_last;
};
