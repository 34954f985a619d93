#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failure of the organizer database, with SQLite's message.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One connection to an SQLite file of the organizer. A database locked by
// another process is waited for a few seconds; every failure is logged and
// thrown as a StoreError. User-interface thread only.
class StoreConnection
{
public:
    // Opens an existing file for reading and writing; never creates it.
    static StoreConnection openFile(const QString& path);
    static StoreConnection openInMemory();

    StoreConnection(StoreConnection&& other) noexcept;
    StoreConnection& operator=(StoreConnection&& other) noexcept;
    StoreConnection(const StoreConnection&) = delete;
    StoreConnection& operator=(const StoreConnection&) = delete;
    ~StoreConnection();

    // How long a change waits for another process's lock before it fails.
    void setBusyTimeout(int milliseconds);
    void exec(const char* sql) const;
    // Runs body as one transaction: all its changes are stored or none.
    // Nested calls join the transaction around them.
    void transaction(const std::function<void()>& body) const;
    bool inTransaction() const;
    qint64 lastInsertId() const;
    // Logs and throws SQLite's last error; what names the failed step.
    [[noreturn]] void fail(const QString& what) const;

private:
    friend class StoreStatement;
    explicit StoreConnection(sqlite3* db);

    sqlite3* m_db = nullptr;
};

// A prepared statement that finalizes itself; binds are 1-based like SQLite's.
class StoreStatement
{
public:
    StoreStatement(const StoreConnection& connection, const QString& sql);
    ~StoreStatement();
    StoreStatement(const StoreStatement&) = delete;
    StoreStatement& operator=(const StoreStatement&) = delete;

    // A null string binds NULL.
    void bind(int index, const QString& text);
    void bind(int index, qint64 value);
    // No ID (0) binds NULL.
    void bindId(int index, qint64 value);
    // True while there is a row.
    bool step();
    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    const StoreConnection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};
