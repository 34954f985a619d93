#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// A statement that is malformed or cannot run; the message names what is wrong.
class StatementError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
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

// One hit as the desktop search keeps it: no text, only its file's id and
// the numbers its orders sort by, so that a word found in every file costs little.
struct StatementHit
{
    qint64 id = 0;
    qint64 size = 0;
    qint64 writeKey = 0; // sorts as the last-write time does (nanoseconds since 1970 here)
};

// Told each hit's id and its place in an order of names or paths (PathOrder),
// from 1; equal texts share their place.
using RankVisitor = std::function<void(qint64 id, quint32 rank)>;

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
    // The statement's hits without their rows, least relevant first; the
    // SELECT list does not matter.
    std::vector<StatementHit> hits(const QString& statement) const;
    // The statement's hits in the order of their file names, or of their
    // paths, with their places in it.
    void textOrder(const QString& statement, bool byPath, const RankVisitor& visit) const;
    // The rows (Filename, Size, Write, Path) of the files with these ids, in
    // their order; a file no longer in the catalogue gives an empty row.
    StatementResult rowsOf(const std::vector<qint64>& ids) const;
    // The id of the file at this path, if the catalogue holds it.
    std::optional<qint64> idOfPath(const QByteArray& nativePath) const;

private:
    struct Connection;
    // Runs work on the open connection, opened anew when the catalogue was
    // made anew; SQLite errors become StatementError.
    template <typename Work> auto withConnection(Work work) const;
    QString m_catalogPath;
    std::shared_ptr<Connection> m_connection;
};
