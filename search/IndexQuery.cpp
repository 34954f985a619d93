#include "search/IndexQuery.h"

#include "indexer/StatementProvider.h"
#include "search/ResultsTable.h"

#include <mutex>
#include <vector>

struct IndexQuery::LastResults
{
    std::mutex mutex;
    std::optional<QByteArray> version;
    QString text;
    bool found = false;
    // Best hit first; the other orders are sorted from it.
    ResultsTable::SharedRows byRelevancy;
    QString sortKey;
    ResultsTable::SharedRows sorted;
};

IndexQuery::IndexQuery(CatalogSource source)
    : m_source(std::move(source)), m_last(std::make_shared<LastResults>())
{}

QString IndexQuery::statementFor(const QString& text)
{
    // A single quote would end the string argument and a double quote the
    // phrase; doubled, each stands for itself.
    QString phrase = text;
    phrase.replace(QLatin1Char('\''), QLatin1String("''"));
    phrase.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1String(" SELECT Filename, Size, Write, Path \r\n"
                         " FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') \r\n"
                         " WHERE CONTAINS('\"") +
           phrase + QLatin1String("\"') \r\n");
}

bool IndexQuery::LoadResults(const QString& text, const QString& sortKey, ResultsTable& table) const
{
    table.clear();
    // Taken before the search: a commit that lands during it makes the next
    // request search again.
    const std::optional<QByteArray> version =
        m_source.version ? m_source.version() : std::optional<QByteArray>();
    const QString key = sortKey.toUpper();

    std::lock_guard lock(m_last->mutex);
    LastResults& last = *m_last;
    if (!version || version != last.version || text != last.text) {
        // Forget first: if the search fails nothing old may pass for its answer.
        last.version.reset();
        last.byRelevancy.reset();
        last.sorted.reset();
        const StatementResult result = m_source.run(statementFor(text));
        table.fill(result);
        last.found = !result.rows.empty();
        if (version)
            last.byRelevancy = table.sharedRows();
        table.sortBy(key);
        if (version) {
            last.text = text;
            last.sortKey = key;
            last.sorted = table.sharedRows();
            last.version = version;
        }
        return last.found;
    }
    if (key != last.sortKey) {
        table.setRows(last.byRelevancy);
        table.sortBy(key);
        last.sortKey = key;
        last.sorted = table.sharedRows();
    } else {
        table.setRows(last.sorted);
    }
    return last.found;
}
