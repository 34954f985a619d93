/*
 * Wraps one SQLite connection and its prepared statements, turning any failure into a StoreError.
 * StoreConnection owns the sqlite3 handle and passes it on when moved, leaving null behind, which
 * sqlite3_close accepts. A StoreStatement keeps a reference to its connection, so the connection
 * must outlive it. Errors are read from the connection's last error in fail, so fail has to be
 * called before another call on that connection replaces the error.
 */
#include "organizer/StoreConnection.h"

#include "organizer/OrganizerLog.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <utility>

namespace {

// Long enough to ride out another process's transaction, short enough not
// to freeze the window for good.
constexpr int kBusyTimeoutMs = 3000;

} // namespace

StoreConnection StoreConnection::openFile(const QString& path)
{
    // Opening without SQLITE_OPEN_CREATE would fail anyway; this check gives its own message
    // naming the path.
    if (!QFileInfo(path).isFile())
        throw StoreError(QStringLiteral("The organizer database \"%1\" does not exist.")
                             .arg(path)
                             .toStdString());
    sqlite3* db = nullptr;
    // With NOMUTEX the connection must not be used from two threads at once.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // db is null when SQLite could not allocate a handle, so the message then comes from the
        // code.
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        throw StoreError(QStringLiteral("Cannot open \"%1\": %2").arg(path, message).toStdString());
    }
    return StoreConnection(db);
}

StoreConnection StoreConnection::openInMemory()
{
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw StoreError("Cannot open an in-memory database");
    }
    return StoreConnection(db);
}

StoreConnection::StoreConnection(sqlite3* db) : m_db(db)
{
    // Every handle waits on a locked database and reports extended result codes.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(m_db, 1);
}

StoreConnection::StoreConnection(StoreConnection&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{}

StoreConnection& StoreConnection::operator=(StoreConnection&& other) noexcept
{
    // Without the guard, a self-move would close the handle it keeps.
    if (this != &other) {
        sqlite3_close(m_db);
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

StoreConnection::~StoreConnection()
{
    sqlite3_close(m_db);
}

void StoreConnection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

void StoreConnection::fail(const QString& what) const
{
    const int code = sqlite3_errcode(m_db);
    QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    // With extended codes on, the low byte is the primary code, so variants such as
    // SQLITE_LOCKED_SHAREDCACHE are also reported as "in use".
    if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
        message = QStringLiteral("The organizer database is in use by another program (%1).")
                      .arg(message);
    qCWarning(lcOrganizer).noquote() << "database" << what << "failed:" << message;
    throw StoreError(message.toStdString());
}

void StoreConnection::exec(const char* sql) const
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        // The first two words of the statement name the step in the log, e.g. "BEGIN IMMEDIATE" or
        // "SAVEPOINT part".
        fail(QString::fromLatin1(sql).section(QLatin1Char(' '), 0, 1));
    }
}

bool StoreConnection::inTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

void StoreConnection::transaction(const std::function<void()>& body) const
{
    // Inside a transaction already: a savepoint, so that a failing part
    // undoes only itself and the outer transaction decides.
    if (inTransaction()) {
        exec("SAVEPOINT part");
        try {
            body();
            exec("RELEASE part");
        } catch (...) {
            // Errors from the rollback itself are ignored, so the body's exception is what
            // propagates.
            sqlite3_exec(m_db, "ROLLBACK TO part; RELEASE part", nullptr, nullptr, nullptr);
            throw;
        }
        return;
    }
    // IMMEDIATE takes the write lock up front, so a busy database is waited
    // for before anything is changed.
    exec("BEGIN IMMEDIATE");
    try {
        body();
        exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

qint64 StoreConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

StoreStatement::StoreStatement(const StoreConnection& connection, const QString& sql)
    : m_connection(connection)
{
    const QByteArray text = sql.toUtf8();
    // The byte length is passed, so the text needs no terminator.
    if (sqlite3_prepare_v2(connection.m_db, text.constData(), static_cast<int>(text.size()),
                           &m_stmt, nullptr) != SQLITE_OK)
        connection.fail(QStringLiteral("prepare"));
}

StoreStatement::~StoreStatement()
{
    sqlite3_finalize(m_stmt);
}

void StoreStatement::bind(int index, const QString& text)
{
    // A null QString binds SQL NULL, while an empty one binds empty text.
    if (text.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed on return.
    sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

void StoreStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt, index, value);
}

void StoreStatement::bindId(int index, qint64 value)
{
    // An id of 0 means "none" and is stored as NULL.
    if (value == 0)
        sqlite3_bind_null(m_stmt, index);
    else
        sqlite3_bind_int64(m_stmt, index, value);
}

bool StoreStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // Any result other than a row or done throws; done returns false.
    if (rc != SQLITE_DONE)
        m_connection.fail(QStringLiteral("step"));
    return false;
}

QString StoreStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null QString. The byte count is read after the text, as its length
    // refers to that conversion.
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
}

qint64 StoreStatement::integer(int column) const
{
    // A NULL column reads as 0; isNull tells the two apart.
    return sqlite3_column_int64(m_stmt, column);
}

bool StoreStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
