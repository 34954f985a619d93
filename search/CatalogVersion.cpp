/*
 * Builds a change token for the catalogue file from the file's device and inode, a count of
 * connections opened, and the data_version of one cached read-only SQLite connection. The mutex
 * guards all of this.
 */
#include "search/CatalogVersion.h"

#include "indexer/FileCatalog.h"
#include "indexer/Sqlite.h"
#include "search/SearchLog.h"

CatalogVersion::CatalogVersion(QString catalogPath) : m_path(std::move(catalogPath)) {}

CatalogVersion::~CatalogVersion() = default;

std::optional<QByteArray> CatalogVersion::current()
{
    std::lock_guard lock(m_mutex);
    const std::string native = FileCatalog::nativePath(m_path);
    const std::optional<FileIdentity> file = fileIdentityOf(native);
    // A missing or non-regular file drops the connection and gives no token.
    if (!file || !file->regular) {
        m_db.reset();
        return std::nullopt;
    }
    try {
        // Reopens when the file at the path is no longer the one the connection reads.
        if (!m_db || !m_file.sameFileAs(*file)) {
            m_db.reset();
            auto db = std::make_unique<SqliteDb>();
            db->open(native, SQLITE_OPEN_READONLY);
            m_db = std::move(db);
            m_file = *file;
            ++m_connections;
        }
        // Changes with every commit of another connection; a fresh
        // connection starts its own count, hence the connection number.
        SqliteStmt version(*m_db, "PRAGMA data_version");
        if (!version.step())
            return std::nullopt;
        return QByteArray::number(m_file.device) + ':' + QByteArray::number(m_file.inode) + ':' +
               QByteArray::number(m_connections) + ':' + QByteArray::number(version.integer(0));
    } catch (const SqliteError& error) {
        qCDebug(lcSearch) << "catalogue version unknown:" << error.what();
        // The connection is dropped so that the next call opens a fresh one.
        m_db.reset();
        return std::nullopt;
    }
}
