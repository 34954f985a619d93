#include "indexer/StatementProvider.h"

#include "app/DateTimeValue.h"
#include "indexer/FileCatalog.h"
#include "indexer/StatementParser.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <cerrno>
#include <mutex>
#include <optional>
#include <unistd.h>

int StatementResult::columnIndex(const QString& name) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Opening the catalogue costs more than a rare phrase's whole query, so the
// connection and the time zone stay between statements.
struct StatementProvider::Connection
{
    std::mutex mutex;
    SqliteDb db;
    // The file the connection reads.
    FileIdentity file;
    QByteArray zoneId;
    QTimeZone zone;
};

StatementProvider::StatementProvider(QString catalogPath)
    : m_catalogPath(std::move(catalogPath)), m_connection(std::make_shared<Connection>())
{}

StatementProvider::~StatementProvider() = default;

namespace {

// The phrase as one FTS5 string: its words in order, case and diacritics
// folded by the catalogue's tokenizer. A quote inside is doubled for FTS5.
std::string ftsPhrase(const QString& phrase)
{
    QString quoted = phrase;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return QStringLiteral("\"%1\"").arg(quoted).toStdString();
}

bool hasWord(const QString& phrase)
{
    for (const QChar c : phrase)
        if (c.isLetterOrNumber() || c.isMark() || c.isHighSurrogate() ||
            c.category() == QChar::Other_PrivateUse)
            return true;
    return false;
}

// How a reader opens the catalogue. A catalogue on a read-only file system
// (a backup, a read-only mount of the cache) cannot give a reader its
// shared-memory index; nothing can write it there either, so it is read as
// an unchanging file.
void openForReading(SqliteDb& db, const QString& catalogPath)
{
    const std::string native = FileCatalog::nativePath(catalogPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(catalogPath).absolutePath());
    if (::access(folder.constData(), W_OK) == 0 || errno != EROFS) {
        db.open(native, SQLITE_OPEN_READONLY);
        return;
    }
    std::string uri = "file:";
    for (const char c : native) {
        if (c == '?' || c == '#' || c == '%') {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[static_cast<unsigned char>(c) >> 4];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    db.open(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

} // namespace

StatementResult StatementProvider::run(const QString& statement) const
{
    const ParsedStatement parsed = StatementParser::parse(statement);
    StatementResult result;
    result.columns = parsed.columnNames;
    // Only separators: there is no word to look for, so nothing holds it.
    if (!hasWord(parsed.phrase))
        return result;

    Connection& connection = *m_connection;
    const std::lock_guard lock(connection.mutex);
    const std::optional<FileIdentity> file = fileIdentityOf(FileCatalog::nativePath(m_catalogPath));
    if (!file) {
        connection.db.close();
        throw StatementError(QStringLiteral("the file catalogue %1 does not exist; is the indexer "
                                            "(lanternfly-index serve) running?")
                                 .arg(m_catalogPath)
                                 .toStdString());
    }
    try {
        SqliteDb& db = connection.db;
        if (!db.isOpen() || !connection.file.sameFileAs(*file)) {
            db.close();
            openForReading(db, m_catalogPath);
            connection.file = *file;
        }
        std::string sql = "SELECT f.path, f.size, f.mtime FROM text JOIN files f ON f.id = "
                          "text.rowid WHERE text MATCH ?1";
        const std::string folder = FileCatalog::nativePath(parsed.folder);
        if (!parsed.folder.isEmpty()) {
            sql += " AND f.path >= ?2 AND f.path < ?3";
            if (!parsed.deep)
                sql += " AND instr(substr(f.path, ?4), '/') = 0";
        }
        // Least relevant first; a name match weighs more than one in the text.
        sql += " ORDER BY bm25(text, 4.0, 1.0) DESC";
        SqliteStmt query(db, sql.c_str());
        query.bindText(1, ftsPhrase(parsed.phrase));
        if (!parsed.folder.isEmpty()) {
            const auto [low, high] = pathRangeBelow(folder);
            query.bindBlob(2, low).bindBlob(3, high);
            if (!parsed.deep)
                query.bind(4, static_cast<long long>(low.size()) + 1);
        }
        // The system zone once, not per row by the C library; made anew only
        // when the user picks another zone.
        const QByteArray zoneId = QTimeZone::systemTimeZoneId();
        if (zoneId != connection.zoneId || !connection.zone.isValid()) {
            connection.zone = QTimeZone::systemTimeZone();
            connection.zoneId = zoneId;
        }
        const QTimeZone& zone = connection.zone;
        while (query.step()) {
            const std::string_view raw = query.blob(0);
            const QString path = QFile::decodeName(QByteArray(raw.data(), raw.size()));
            QVariantList row;
            row.reserve(parsed.columns.size());
            for (const auto column : parsed.columns) {
                switch (column) {
                case ParsedStatement::Column::Filename:
                    row.append(path.mid(path.lastIndexOf(u'/') + 1));
                    break;
                case ParsedStatement::Column::Path:
                    row.append(path);
                    break;
                case ParsedStatement::Column::Size:
                    row.append(static_cast<qint64>(query.integer(1)));
                    break;
                case ParsedStatement::Column::Write:
                    row.append(DateTimeValue::fromQDateTime(
                        QDateTime::fromMSecsSinceEpoch(query.integer(2) / 1000000, zone)));
                    break;
                }
            }
            result.rows.push_back(std::move(row));
        }
    } catch (const SqliteError& error) {
        connection.db.close(); // the next statement opens it afresh
        throw StatementError(QStringLiteral("the file catalogue %1 cannot be read: %2")
                                 .arg(m_catalogPath, QString::fromUtf8(error.what()))
                                 .toStdString());
    }
    return result;
}
