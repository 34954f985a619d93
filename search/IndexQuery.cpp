#include "search/IndexQuery.h"

#include "indexer/SearchSyntax.h"
#include "indexer/StoredText.h"
#include "search/ResultsTable.h"

#include <QDir>

#include <mutex>
#include <vector>

// What a search text asks the catalogue, and what its excerpts mark.
struct IndexQuery::Reading
{
    QString statement;
    std::vector<ExcerptTerm> terms;
};

// One search's hits, once.
struct IndexQuery::LastResults
{
    std::mutex mutex;
    // The last text read, so that paging and sorting do not read it again.
    std::optional<std::pair<QString, bool>> text;
    Reading reading;
    std::optional<QByteArray> version;
    QString statement;
    ResultsTable::SharedHits hits;
    // The last count of all the words.
    std::optional<QByteArray> countVersion;
    QString countText;
    qint64 count = 0;
};

CatalogSource CatalogSource::of(const StatementProvider& provider, CatalogVersionProbe probe)
{
    CatalogHits hits;
    hits.first = [provider](const QString& statement, HitOrder order, size_t limit) {
        return provider.firstHits(statement, order, limit);
    };
    hits.last = [provider](const QString& statement, HitOrder order, size_t limit) {
        return provider.lastHits(statement, order, limit);
    };
    hits.holds = [provider](const QString& statement, qint64 id) {
        return provider.holds(statement, id);
    };
    hits.rows = [provider](const std::vector<qint64>& ids) {
        const StatementResult result = provider.rowsOf(ids);
        std::vector<std::optional<ResultRow>> found;
        found.reserve(result.rows.size());
        for (size_t i = 0; i < result.rows.size(); ++i) {
            if (result.rows[i].isEmpty()) {
                found.emplace_back(); // left the catalogue since the search
            } else {
                found.emplace_back(ResultsTable::rowFrom(result, result.rows[i]));
                found.back()->id = ids[i];
            }
        }
        return found;
    };
    hits.texts = [provider](const std::vector<qint64>& ids) {
        return provider.textsOf(ids, StoredText::kKeptBytes);
    };
    hits.idOfPath = [provider](const QByteArray& path) {
        return provider.idOfPath(path);
    };
    return CatalogSource(std::move(hits), std::move(probe));
}

IndexQuery::IndexQuery(CatalogSource source)
    : m_source(std::move(source)), m_last(std::make_shared<LastResults>())
{}

QString IndexQuery::statementFor(const QString& text)
{
    return SearchSyntax::read(text, QDir::homePath()).statement;
}

IndexQuery::Reading IndexQuery::readingOf(const QString& text, bool allWords)
{
    Reading reading;
    if (allWords) {
        reading.statement = SearchSyntax::allWordsStatement(text);
        for (const QString& word : SearchSyntax::wordsOf(text))
            reading.terms.push_back(ExcerptTerm{word});
        return reading;
    }
    SearchText read = SearchSyntax::read(text, QDir::homePath());
    reading.statement = std::move(read.statement);
    for (SearchTerm& term : read.terms)
        reading.terms.push_back(ExcerptTerm{std::move(term.words), term.prefix});
    return reading;
}

void IndexQuery::search(const QString& statement, HitOrder order, ResultsTable& table) const
{
    if (!m_source.hits.first) {
        table.fill(m_source.run(statement));
        return;
    }
    // Counted, and the first window in the order asked for: a page further on
    // or in another order widens it when shown.
    table.share(std::make_shared<const CatalogHitList>(m_source.hits, statement, order));
}

qint64 IndexQuery::allWordsCount(const QString& text) const
{
    if (SearchSyntax::isQuery(text))
        return 0;
    const std::optional<QByteArray> version =
        m_source.version ? m_source.version() : std::optional<QByteArray>();
    std::lock_guard lock(m_last->mutex);
    LastResults& last = *m_last;
    if (version && version == last.countVersion && text == last.countText)
        return last.count;
    last.countVersion.reset();
    qint64 count = 0;
    if (SearchSyntax::wordsOf(text).size() >= 2) {
        // A count alone: no order, no window, no relevance.
        const QString statement = SearchSyntax::allWordsStatement(text);
        count = m_source.hits.first ? m_source.hits.first(statement, HitOrder::Size, 0).count
                                    : static_cast<qint64>(m_source.run(statement).rows.size());
    }
    if (version) {
        last.countVersion = version;
        last.countText = text;
        last.count = count;
    }
    return count;
}

bool IndexQuery::LoadResults(const QString& text, const QString& sortKey, ResultsTable& table,
                             bool allWords) const
{
    table.clear();
    // Taken before the search: a commit that lands during it makes the next
    // request search again.
    const std::optional<QByteArray> version =
        m_source.version ? m_source.version() : std::optional<QByteArray>();

    std::lock_guard lock(m_last->mutex);
    LastResults& last = *m_last;
    const std::pair<QString, bool> asked(text, allWords);
    if (last.text != asked) {
        last.text.reset();
        last.reading = readingOf(text, allWords);
        last.text = asked;
    }
    const QString& statement = last.reading.statement;
    if (statement.isEmpty())
        return false; // no word to look for
    if (!version || version != last.version || statement != last.statement || !last.hits) {
        // Forget first: if the search fails nothing old may pass for its answer.
        last.version.reset();
        last.hits.reset();
        search(statement, ResultsTable::orderFor(sortKey).value_or(HitOrder::Relevance), table);
        if (version) {
            last.version = version;
            last.statement = statement;
            last.hits = table.sharedHits();
        }
    } else {
        table.share(last.hits);
    }
    table.setExcerptTerms(last.reading.terms);
    table.sortBy(sortKey);
    return table.count() > 0;
}
