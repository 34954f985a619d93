#pragma once

#include "indexer/FileCatalog.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class SqliteDb;

// Tells cheaply whether the file catalogue may have changed since it was last
// asked: a token that differs once another process has committed to it or has
// replaced the file. Keeps one read-only connection open for that.
class CatalogVersion
{
public:
    explicit CatalogVersion(QString catalogPath);
    ~CatalogVersion();
    CatalogVersion(const CatalogVersion&) = delete;
    CatalogVersion& operator=(const CatalogVersion&) = delete;

    // Empty when the catalogue cannot be read: nothing may then be trusted
    // as unchanged. Callable from any thread.
    std::optional<QByteArray> current();

private:
    QString m_path;
    std::mutex m_mutex;
    std::unique_ptr<SqliteDb> m_db;
    FileIdentity m_file; // the file m_db reads
    // Counts the connections opened: each starts its own change count.
    quint64 m_connections = 0;
};
