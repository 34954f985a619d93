#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A statement that is malformed or cannot run; the message names what is wrong.
class StatementError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A search text that cannot be made a statement, or a statement that cannot
// be parsed: the asker's fault, not the catalogue's. The message says what is
// wrong and where.
class QuerySyntaxError : public StatementError
{
public:
    using StatementError::StatementError;
};

struct StatementResult
{
    // The columns as the SELECT list names them, in its order.
    QStringList columns;
    // One list of values per hit, in the SELECT list's order, least relevant
    // first. Filename and Path are QByteArray, the bytes the file system names
    // the file by (they need not be UTF-8); Size is qint64, Write is a double
    // (days since 30.12.1899, local time; see app/DateTimeValue.h).
    std::vector<QVariantList> rows;

    // Index of a column by name without regard to case, or -1.
    int columnIndex(const QString& name) const;
};

// The orders the desktop search shows its hits in. Relevance puts the best
// first; the others sort ascending (names and paths as PathOrder does), equal
// keys in relevance order. Hits of equal relevance come by their file's id.
enum class HitOrder
{
    Relevance,
    Name,
    Path,
    Size,
    Date,
};

// The start of a statement's hits in one order, and how many it has in all.
struct HitWindow
{
    qint64 count = 0;
    std::vector<qint64> ids; // file ids
};

// Answers the desktop search's three-line statement from the file catalogue:
//   SELECT <columns> FROM SCOPE('DEEP TRAVERSAL OF "<folder>"') WHERE CONTAINS('"<phrase>"')
// Opens the catalogue read-only, so it runs while the indexer writes, and
// keeps that connection for the next statement (copies share it); a
// catalogue made anew under the same path is opened anew.
class StatementProvider
{
public:
    explicit StatementProvider(QString catalogPath);
    ~StatementProvider();
    StatementProvider(const StatementProvider&) = default;
    StatementProvider& operator=(const StatementProvider&) = default;
    // Throws StatementError. Callable from any thread; runs one at a time.
    StatementResult run(const QString& statement) const;
    // The first limit hits of the statement in order, without their rows, and
    // the number of all its hits; the SELECT list does not matter. Only the
    // window is kept, so a word found in a million files costs its window.
    HitWindow firstHits(const QString& statement, HitOrder order, size_t limit) const;
    // The last limit hits instead, the last one first: a page near the end
    // of a million hits costs the pages after it, not all before it.
    HitWindow lastHits(const QString& statement, HitOrder order, size_t limit) const;
    // Whether the file with this id is one of the statement's hits.
    bool holds(const QString& statement, qint64 id) const;
    // The rows (Filename, Size, Write, Path) of the files with these ids, in
    // their order; a file no longer in the catalogue gives an empty row.
    StatementResult rowsOf(const std::vector<qint64>& ids) const;
    // The id of the file at this path, if the catalogue holds it.
    std::optional<qint64> idOfPath(const QByteArray& nativePath) const;
    // The texts kept for the files with these ids (one page of hits), in
    // their order, each at most its first maxBytes: nothing for a file no
    // longer in the catalogue, one found by its name only, or a damaged value.
    std::vector<std::optional<std::string>> textsOf(const std::vector<qint64>& ids,
                                                    size_t maxBytes = SIZE_MAX) const;

private:
    struct Connection;
    // Runs work on the open connection, opened anew when the catalogue was
    // made anew; SQLite errors become StatementError.
    template <typename Work> auto withConnection(Work work) const;
    HitWindow hitWindow(const QString& statement, HitOrder order, size_t limit, bool fromEnd) const;
    QString m_catalogPath;
    std::shared_ptr<Connection> m_connection;
};
