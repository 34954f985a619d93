#include "search/IndexQuery.h"

#include "search/ResultsTable.h"

#include <mutex>
#include <vector>

// One search's hits, once, and the order last asked for.
struct IndexQuery::LastResults
{
    std::mutex mutex;
    std::optional<QByteArray> version;
    QString text;
    bool found = false;
    ResultsTable::SharedHits hits;
    QString sortKey;
    ResultsTable::SharedOrder order;
};

CatalogSource CatalogSource::of(const StatementProvider& provider, CatalogVersionProbe probe)
{
    CatalogHits hits;
    hits.find = [provider](const QString& statement) {
        return provider.hits(statement);
    };
    hits.textOrder = [provider](const QString& statement, bool byPath, const RankVisitor& visit) {
        provider.textOrder(statement, byPath, visit);
    };
    hits.rows = [provider](const std::vector<qint64>& ids) {
        return provider.rowsOf(ids);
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

void IndexQuery::search(const QString& text, ResultsTable& table) const
{
    if (!m_source.hits.find) {
        table.fill(m_source.run(statementFor(text)));
        return;
    }
    // The rows are read for the page shown, by the source's own reader.
    const CatalogHits& catalog = m_source.hits;
    ResultsTable::RowReader read = [rows = catalog.rows](const std::vector<qint64>& ids) {
        const StatementResult result = rows(ids);
        std::vector<std::optional<ResultRow>> found;
        found.reserve(result.rows.size());
        for (const QVariantList& values : result.rows) {
            if (values.isEmpty())
                found.emplace_back(); // left the catalogue since the search
            else
                found.emplace_back(ResultsTable::rowFrom(result, values));
        }
        return found;
    };
    const QString statement = statementFor(text);
    ResultsTable::TextRanker rank = [order = catalog.textOrder,
                                     statement](bool byPath, const RankVisitor& visit) {
        order(statement, byPath, visit);
    };
    table.fill(catalog.find(statement), std::move(read), catalog.idOfPath, std::move(rank));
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
        last.hits.reset();
        last.order.reset();
        search(text, table);
        const bool found = table.count() > 0;
        table.sortBy(key);
        if (version) {
            last.version = version;
            last.text = text;
            last.found = found;
            last.hits = table.sharedHits();
            last.sortKey = key;
            last.order = table.sharedOrder();
        }
        return found;
    }
    table.share(last.hits, last.order);
    if (key != last.sortKey) {
        table.sortBy(key);
        last.sortKey = key;
        last.order = table.sharedOrder();
    }
    return last.found;
}
