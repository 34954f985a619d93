#pragma once

#include "indexer/StatementProvider.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One hit; a value the index did not deliver stays empty.
struct ResultRow
{
    QString FILENAME;
    QString PATH;
    // Last-write time, days since 30.12.1899 local time.
    std::optional<double> DATE;
    // 64-bit: files of 2 GiB and more are ordinary.
    std::optional<qint64> SIZE;
    // The path as the file system names the file (PATH is it made readable);
    // empty when that is PATH in UTF-8.
    QByteArray nativePath = {};

    QByteArray pathBytes() const { return nativePath.isEmpty() ? PATH.toUtf8() : nativePath; }
};

// The hits of the last index query in the order the pages show them. It keeps
// them compact (StatementHit: an id, the size and the date) and reads a hit's
// row only when a page shows it, so a word found in 200 000 files costs a few
// megabytes, not a copy of every name and path.
class ResultsTable
{
public:
    // The rows of the files with these ids, in their order; nullopt for a
    // file that left the catalogue since the search.
    using RowReader =
        std::function<std::vector<std::optional<ResultRow>>(const std::vector<qint64>&)>;
    // The id of the hit at this path, if the catalogue holds it.
    using PathFinder = std::function<std::optional<qint64>(const QByteArray& nativePath)>;
    // Tells each hit's place by its file name, or by its path (byPath).
    using TextRanker = std::function<void(bool byPath, const RankVisitor& visit)>;

    // What the table holds, shared between tables and never changed.
    struct Hits
    {
        std::vector<StatementHit> bestFirst;
        RowReader read;
        PathFinder find;
        TextRanker rank;
    };
    using SharedHits = std::shared_ptr<const Hits>;
    // Positions in bestFirst in the order shown; null for the relevancy order.
    using SharedOrder = std::shared_ptr<const std::vector<quint32>>;

    // A row of a statement's result; values of the wrong type are left empty.
    static ResultRow rowFrom(const StatementResult& result, const QVariantList& values);

    // Replaces the content with the statement's rows in reverse delivery
    // order: the index delivers the least relevant hit first, so the best
    // hit leads. Values of the wrong type are left empty.
    void fill(const StatementResult& result);
    // The same for compact hits (least relevant first) and what reads their
    // rows; names and paths are ranked by rank only when a page sorts by them.
    void fill(std::vector<StatementHit> leastRelevantFirst, RowReader read, PathFinder find,
              TextRanker rank);
    // "relevancy" keeps the fill order; "filename", "path", "size" and "date"
    // (any case) sort ascending by that field, ties in relevancy order.
    // Any other key leaves the order as it is.
    void sortBy(const QString& key);
    void clear();

    qsizetype count() const { return static_cast<qsizetype>(m_hits->bestFirst.size()); }
    // At most n rows from position first on, read when asked; a file that
    // left the catalogue since the search is left out.
    std::vector<ResultRow> rows(qsizetype first, qsizetype n) const;
    std::vector<ResultRow> rows() const { return rows(0, count()); }
    bool containsPath(const QByteArray& nativePath) const;

    // For tests and callers that build a table themselves: rows in table order.
    void setRows(std::vector<ResultRow> rows);

    // Hits are never changed in place: a search's hits, and each order of
    // them, are shared with a table, not copied into it at every page.
    SharedHits sharedHits() const { return m_hits; }
    SharedOrder sharedOrder() const { return m_order; }
    void share(SharedHits hits, SharedOrder order);

private:
    // One empty list serves every empty table: each page request clears its table.
    static SharedHits noHits();
    // Each hit's place by name or path, at its position in bestFirst.
    std::vector<quint32> ranksOf(bool byPath) const;
    SharedHits m_hits = noHits();
    SharedOrder m_order;
};
