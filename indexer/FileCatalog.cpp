#include "indexer/FileCatalog.h"

#include "indexer/CatalogTokenizer.h"
#include "indexer/IndexerLog.h"
#include "indexer/PathOrder.h"
#include "indexer/RowLengths.h"
#include "indexer/StoredText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// "LFIX": tells our catalogue from any other SQLite file at that path.
constexpr int kApplicationId = 0x4c464958;

// How long a catalogue closed cleanly goes without a whole check: a second
// of reading per gigabyte, once a week.
constexpr qint64 kCheckInterval = 7 * 24 * 3600;

// The files in order of date and of size, so that a search sorted by either
// reads its first page from the start of the order instead of sorting every
// hit (IF NOT EXISTS: an upgrade may find them made).
constexpr const char* kOrderIndexes = "CREATE INDEX IF NOT EXISTS files_mtime ON files(mtime);"
                                      "CREATE INDEX IF NOT EXISTS files_size ON files(size);";

// New words are written out as a segment every 8 MB instead of every 1 MB
// (the default): a large pass makes an eighth of the segments, and merges
// them a level less often. The full-text index keeps the setting.
constexpr const char* kTextHashSize = "INSERT INTO text(text, rank) VALUES('hashsize', 8388608);";

} // namespace

std::optional<FileIdentity> fileIdentityOf(const std::string& nativePath)
{
    struct stat info
    {};
    if (::stat(nativePath.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino), S_ISREG(info.st_mode)};
}

std::pair<std::string, std::string> pathRangeBelow(const std::string& folder)
{
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return {base + "/", base + "0"};
}

FileCatalog::Statements::Statements(const SqliteDb& db)
    : find(db, "SELECT f.id, f.size, f.mtime, f.dev, f.ino, u.ctime FROM files f"
               " LEFT JOIN unreadable u ON u.path = f.path WHERE f.path = ?1"),
      filesFrom(db, "SELECT f.id, f.size, f.mtime, f.dev, f.ino, u.ctime, f.path FROM files f"
                    " LEFT JOIN unreadable u ON u.path = f.path"
                    " WHERE f.path >= ?1 AND f.path < ?2 ORDER BY f.path"),
      insertFile(db, "INSERT INTO files(path, size, mtime, dev, ino) VALUES(?1, ?2, ?3, ?4, ?5)"),
      updateFile(db, "UPDATE files SET size = ?2, mtime = ?3, dev = ?4, ino = ?5 WHERE id = ?1"),
      deleteFile(db, "DELETE FROM files WHERE id = ?1"),
      insertText(db, "INSERT INTO text(rowid, name, body) VALUES(?1, ?2, ?3)"),
      deleteText(db, "INSERT INTO text(text, rowid, name, body) VALUES('delete', ?1, ?2, ?3)"),
      insertWords(db, "INSERT OR REPLACE INTO words(id, name, packed) VALUES(?1, ?2, ?3)"),
      insertName(db, "INSERT OR REPLACE INTO words(id, name) VALUES(?1, ?2)"),
      findRemoval(db, "SELECT f.path, w.id IS NOT NULL, w.name, w.packed, s.text FROM files f"
                      " LEFT JOIN words w ON w.id = f.id LEFT JOIN stored s ON s.id = f.id"
                      " WHERE f.id = ?1"),
      deleteWords(db, "DELETE FROM words WHERE id = ?1"),
      insertStored(db, "INSERT OR REPLACE INTO stored(id, text) VALUES(?1, ?2)"),
      deleteStored(db, "DELETE FROM stored WHERE id = ?1"),
      under(db, "SELECT id, path FROM files WHERE (path >= ?1 AND path < ?2) OR path = ?3"),
      all(db, "SELECT id, path FROM files"),
      markNameOnly(db, "INSERT OR IGNORE INTO nameonly(path) VALUES(?1)"),
      isNameOnly(db, "SELECT 1 FROM nameonly WHERE path = ?1"),
      markUnreadable(db, "INSERT OR REPLACE INTO unreadable(path, ctime) VALUES(?1, ?2)"),
      clearUnreadable(db, "DELETE FROM unreadable WHERE path = ?1"),
      clearUnreadableOf(db, "DELETE FROM unreadable WHERE path ="
                            " (SELECT path FROM files WHERE id = ?1)"),
      findLengths(db, "SELECT words FROM lengths WHERE chunk = ?1"),
      writeLengths(db, "INSERT OR REPLACE INTO lengths(chunk, words) VALUES(?1, ?2)")
{}

FileCatalog::FileCatalog(QString path) : m_path(std::move(path)) {}

std::string FileCatalog::nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void FileCatalog::open()
{
    close();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_rebuilt = false;
    try {
        openExisting();
    } catch (const SqliteError& error) {
        close();
        // Only damage or another version is a reason to start afresh. A busy or
        // unreadable catalogue, or a full disk, passes: the caller reports it
        // and tries again later with every file still indexed.
        if (!error.isCorrupt())
            throw;
        rebuild(QStringLiteral("it cannot be read (%1)").arg(QString::fromUtf8(error.what())));
    }
}

void FileCatalog::openForReading()
{
    close();
    m_rebuilt = false;
    try {
        m_db.open(nativePath(m_path), SQLITE_OPEN_READONLY);
        SqliteStmt identity(m_db, "SELECT (SELECT application_id FROM pragma_application_id),"
                                  " (SELECT user_version FROM pragma_user_version)");
        identity.step();
        if (identity.integer(0) != kApplicationId || identity.integer(1) != kSchemaVersion)
            throw SqliteError(SQLITE_NOTADB,
                              "not a catalogue of version " + std::to_string(kSchemaVersion));
        identity.reset();
        prepare();
    } catch (const SqliteError&) {
        close();
        throw;
    }
}

QString FileCatalog::closedMarkerPath() const
{
    return m_path + QLatin1String("-closed");
}

void FileCatalog::close()
{
    m_fileCount.reset();
    m_statements.reset();
    m_changedLengths.clear();
    m_db.close();
    if (m_writing) {
        m_writing = false;
        QFile marker(closedMarkerPath());
        if (!marker.open(QIODevice::WriteOnly) ||
            marker.write(QByteArray::number(m_lastChecked)) < 0 || !marker.flush())
            qCWarning(lcIndexer).noquote()
                << "cannot mark the catalogue closed:" << marker.errorString()
                << "- it is checked when it opens again";
    }
}

void FileCatalog::openExisting()
{
    m_statements.reset();
    m_fileCount.reset();
    const bool existed = QFileInfo::exists(m_path);
    // The mark of a clean close holds when the file was last checked whole.
    // Without it (or when it cannot be taken away, so that an abrupt end of
    // this run would look clean) the file is checked, and once a week anyway,
    // so that damage in pages no pass reads is found too.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::optional<qint64> checked;
    if (QFile marker(closedMarkerPath()); existed && marker.open(QIODevice::ReadOnly)) {
        bool isNumber = false;
        const qint64 at = marker.read(32).trimmed().toLongLong(&isNumber);
        marker.close();
        if (isNumber && QFile::remove(closedMarkerPath()))
            checked = at;
    }
    const bool checkDue = !checked || now < *checked || now - *checked >= kCheckInterval;
    m_lastChecked = checkDue ? now : *checked;
    m_db.open(nativePath(m_path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Pages freed by merging the index go back to the file system (see
    // optimize). Takes only on a new file, before anything is written to it.
    m_db.exec("PRAGMA auto_vacuum = INCREMENTAL");
    m_db.exec("PRAGMA journal_mode = WAL");
    // Each pragma statement is finished before the next, or SQLite sees an open transaction.
    auto pragma = [this](const char* sql) {
        SqliteStmt statement(m_db, sql);
        return statement.step() ? std::string(statement.text(0)) : std::string();
    };
    const bool healthy = !checkDue || pragma("PRAGMA quick_check") == "ok";
    const long long userVersion = std::stoll("0" + pragma("PRAGMA user_version"));
    const long long applicationId = std::stoll("0" + pragma("PRAGMA application_id"));
    const bool empty = pragma("SELECT count(*) FROM sqlite_schema") == "0";

    if (!healthy)
        throw SqliteError(SQLITE_CORRUPT, "integrity check failed");
    if (empty && applicationId == 0) {
        if (existed)
            qCInfo(lcIndexer).noquote() << "creating catalogue" << m_path;
        createSchema();
    } else if (applicationId == kApplicationId && userVersion >= 6 &&
               userVersion < kSchemaVersion) {
        if (userVersion == 6)
            upgradeFrom6();
        if (userVersion <= 7)
            upgradeFrom7();
        upgradeFrom8();
    } else if (applicationId != kApplicationId || userVersion != kSchemaVersion) {
        throw SqliteError(SQLITE_NOTADB, "schema version " + std::to_string(userVersion) +
                                             " where " + std::to_string(kSchemaVersion) +
                                             " is expected");
    }
    m_db.exec("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -16000;"
              " PRAGMA foreign_keys = OFF; PRAGMA temp_store = MEMORY");
    prepare();
    m_writing = true;
}

void FileCatalog::createSchema()
{
    m_db.exec(("BEGIN;"
               "CREATE TABLE files(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE,"
               " size INTEGER NOT NULL, mtime INTEGER NOT NULL, dev INTEGER NOT NULL,"
               " ino INTEGER NOT NULL);"
               "CREATE VIRTUAL TABLE text USING fts5(name, body, content = '',"
               " tokenize = '" +
               std::string(CatalogTokenizer::kName) +
               "');"
               "CREATE TABLE words(id INTEGER PRIMARY KEY, name TEXT, packed BLOB);"
               "CREATE TABLE nameonly(path BLOB PRIMARY KEY) WITHOUT ROWID;"
               "CREATE TABLE unreadable(path BLOB PRIMARY KEY, ctime INTEGER NOT NULL)"
               " WITHOUT ROWID;"
               "CREATE TABLE lengths(chunk INTEGER PRIMARY KEY, words BLOB NOT NULL);"
               "CREATE TABLE stored(id INTEGER PRIMARY KEY, text BLOB NOT NULL);" +
               std::string(kOrderIndexes) + kTextHashSize + "COMMIT;")
                  .c_str());
    m_db.exec(("PRAGMA application_id = " + std::to_string(kApplicationId) +
               "; PRAGMA user_version = " + std::to_string(kSchemaVersion))
                  .c_str());
}

void FileCatalog::upgradeFrom6()
{
    qCInfo(lcIndexer).noquote() << "keeping the text of each file in catalogue" << m_path
                                << "from now on; every file is read again";
    // A stamp no file has (inode -1) makes the next pass read every file
    // again and keep its text; the words indexed meanwhile still answer.
    m_db.exec("BEGIN IMMEDIATE;"
              "CREATE TABLE stored(id INTEGER PRIMARY KEY, text BLOB NOT NULL);"
              "UPDATE files SET ino = -1;"
              "PRAGMA user_version = 7;COMMIT;");
}

void FileCatalog::upgradeFrom7()
{
    qCInfo(lcIndexer).noquote() << "adding the orders by date and size to catalogue" << m_path;
    m_db.exec(("BEGIN IMMEDIATE;" + std::string(kOrderIndexes) + "PRAGMA user_version = 8;COMMIT;")
                  .c_str());
}

void FileCatalog::upgradeFrom8()
{
    // No table changes: files written from now on keep no packed words
    // where their stored text is whole, and the files there are keep theirs.
    // The version keeps builds that would need those words away.
    m_db.exec(
        (std::string(kTextHashSize) + "PRAGMA user_version = " + std::to_string(kSchemaVersion))
            .c_str());
}

void FileCatalog::prepare()
{
    m_statements = std::make_shared<Statements>(m_db);
}

void FileCatalog::rebuild(const QString& reason)
{
    qCWarning(lcIndexer).noquote() << "rebuilding the catalogue" << m_path << "because" << reason;
    m_statements.reset();
    m_db.close();
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-closed"})
        QFile::remove(m_path + QLatin1String(suffix));
    m_rebuilt = true;
    openExisting();
}

FileCatalog::Statements& FileCatalog::statements() const
{
    // After a failed reopen the service may still call in: an error, not a crash.
    if (!m_statements)
        throw SqliteError(SQLITE_MISUSE, "the catalogue " + nativePath(m_path) + " is not open");
    return *m_statements;
}

bool FileCatalog::fileLooksIntact() const
{
    QFile file(m_path);
    // Gone is told by the file's identity; a file we may not read now is not
    // known to be damaged, and writing to it will say what is wrong.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    // Empty until the first checkpoint writes the header; anything else must carry it.
    const QByteArray header = file.read(16);
    return header.isEmpty() || header == QByteArray("SQLite format 3", 16);
}

void FileCatalog::begin()
{
    statements();
    m_changedLengths.clear();
    m_db.exec("BEGIN IMMEDIATE");
}

void FileCatalog::commit()
{
    writeLengths();
    m_db.exec("COMMIT");
}

void FileCatalog::rollback()
{
    m_changedLengths.clear();
    m_fileCount.reset();
    if (m_db.isOpen() && !sqlite3_get_autocommit(m_db.handle()))
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void FileCatalog::setLength(long long id, std::uint32_t words)
{
    const long long chunk = RowLengths::chunkOf(id);
    auto changed = m_changedLengths.find(chunk);
    if (changed == m_changedLengths.end()) {
        SqliteStmt& find = statements().findLengths;
        find.bind(1, chunk);
        std::string blob = find.step() ? std::string(find.blob(0)) : std::string();
        find.reset();
        changed = m_changedLengths.emplace(chunk, std::move(blob)).first;
    }
    RowLengths::set(changed->second, id, words);
    if (sqlite3_get_autocommit(m_db.handle()))
        writeLengths();
}

void FileCatalog::writeLengths()
{
    SqliteStmt& write = statements().writeLengths;
    for (const auto& [chunk, words] : m_changedLengths)
        write.bind(1, chunk).bindBlob(2, words).run();
    m_changedLengths.clear();
}

namespace {

CatalogEntry entryAt(const SqliteStmt& row)
{
    CatalogEntry entry{row.integer(0),
                       {row.integer(1), row.integer(2), row.integer(3), row.integer(4)},
                       std::nullopt};
    if (!row.isNull(5))
        entry.unreadableCtimeNs = row.integer(5);
    return entry;
}

} // namespace

std::optional<CatalogEntry> FileCatalog::find(const std::string& path) const
{
    SqliteStmt& find = statements().find;
    find.bindBlob(1, path);
    std::optional<CatalogEntry> entry;
    if (find.step())
        entry = entryAt(find);
    find.reset();
    return entry;
}

std::vector<std::pair<std::string, CatalogEntry>>
FileCatalog::filesIn(const std::string& folder) const
{
    SqliteStmt& files = statements().filesFrom;
    std::string from = folder;
    while (!from.empty() && from.back() == '/')
        from.pop_back();
    const std::string end = from + '0';
    from.push_back('/');
    const size_t prefix = from.size();
    std::vector<std::pair<std::string, CatalogEntry>> found;
    for (bool more = true; more;) {
        more = false;
        files.bindBlob(1, from).bindBlob(2, end);
        while (files.step()) {
            const std::string_view name = files.blob(6).substr(prefix);
            const size_t slash = name.find('/');
            if (slash == std::string_view::npos) {
                found.emplace_back(std::string(name), entryAt(files));
                continue;
            }
            // A subfolder: go on after everything below it ('0' follows '/').
            from.resize(prefix);
            from.append(name.substr(0, slash)).push_back('0');
            more = true;
            break;
        }
        files.reset();
    }
    return found;
}

long long FileCatalog::put(const std::string& path, const std::string& name, const FileStamp& stamp,
                           std::string_view text, const QByteArray* packedWords,
                           const QByteArray* storedText)
{
    Statements& s = statements();
    long long id = 0;
    if (const auto existing = find(path)) {
        id = existing->id;
        if (existing->unreadableCtimeNs)
            s.clearUnreadable.bindBlob(1, path).run();
        s.updateFile.bind(1, id)
            .bind(2, stamp.size)
            .bind(3, stamp.mtimeNs)
            .bind(4, stamp.device)
            .bind(5, stamp.inode)
            .run();
        removeText(id);
    } else {
        s.insertFile.bindBlob(1, path)
            .bind(2, stamp.size)
            .bind(3, stamp.mtimeNs)
            .bind(4, stamp.device)
            .bind(5, stamp.inode)
            .run();
        id = sqlite3_last_insert_rowid(m_db.handle());
        if (m_fileCount)
            ++*m_fileCount;
    }
    // What removing the old text counted is not this row's.
    CatalogTokenizer::takeDocumentWords();
    s.insertText.bind(1, id).bindText(2, name).bindText(3, text).run();
    setLength(id, CatalogTokenizer::takeDocumentWords());
    QByteArray compressed;
    if (!storedText) {
        compressed = StoredText::compress(text);
        storedText = &compressed;
    }
    if (!storedText->isEmpty())
        s.insertStored.bind(1, id)
            .bindBlob(2, std::string_view(storedText->constData(),
                                          static_cast<size_t>(storedText->size())))
            .run();
    // Removal takes a whole stored text and the path's name as they are;
    // anything else is kept to hand back.
    if (StoredText::holdsWhole(*storedText, text)) {
        if (name != PathOrder::nameOf(path))
            s.insertName.bind(1, id).bindText(2, name).run();
        return id;
    }
    QByteArray packed;
    if (!packedWords || packedWords->isEmpty()) {
        if (!m_words)
            m_words = std::make_unique<IndexedWords>();
        packed = m_words->pack(text);
        packedWords = &packed;
    }
    s.insertWords.bind(1, id)
        .bindText(2, name)
        .bindBlob(
            3, std::string_view(packedWords->constData(), static_cast<size_t>(packedWords->size())))
        .run();
    return id;
}

void FileCatalog::removeText(long long id)
{
    Statements& s = statements();
    SqliteStmt& find = s.findRemoval;
    find.bind(1, id);
    if (!find.step()) {
        find.reset();
        return;
    }
    const bool hasWords = find.integer(1) != 0;
    const std::string name(hasWords ? find.text(2) : PathOrder::nameOf(find.blob(0)));
    std::optional<std::string> words;
    if (hasWords && !find.isNull(3)) {
        const std::string_view packed = find.blob(3);
        words =
            IndexedWords::unpack(QByteArray(packed.data(), static_cast<qsizetype>(packed.size())));
    } else {
        words = find.isNull(4) ? std::string() : StoredText::decompressChecked(find.blob(4));
    }
    find.reset();
    // Wrong words would leave the index inconsistent: treat it as the damage it is.
    if (!words)
        throw SqliteError(SQLITE_CORRUPT,
                          "the words kept for file " + std::to_string(id) + " are damaged");
    s.deleteText.bind(1, id).bindText(2, name).bindText(3, *words).run();
    // Never an old text under a file's new words, nor after it is gone.
    s.deleteStored.bind(1, id).run();
    if (hasWords)
        s.deleteWords.bind(1, id).run();
}

void FileCatalog::markUnreadable(const std::string& path, long long ctimeNs)
{
    statements().markUnreadable.bindBlob(1, path).bind(2, ctimeNs).run();
}

void FileCatalog::remove(long long id)
{
    removeText(id);
    setLength(id, 0);
    Statements& s = statements();
    s.clearUnreadableOf.bind(1, id).run();
    s.deleteFile.bind(1, id).run();
    if (m_fileCount && sqlite3_changes(m_db.handle()) > 0)
        --*m_fileCount;
}

long long FileCatalog::removeTree(const std::string& path)
{
    std::vector<long long> ids;
    forEachUnder(path, [&](long long id, const std::string&) { ids.push_back(id); });
    for (const long long id : ids)
        remove(id);
    return static_cast<long long>(ids.size());
}

void FileCatalog::markNameOnly(const std::string& path)
{
    statements().markNameOnly.bindBlob(1, path).run();
}

bool FileCatalog::isNameOnly(const std::string& path) const
{
    SqliteStmt& query = statements().isNameOnly;
    query.bindBlob(1, path);
    const bool found = query.step();
    query.reset();
    return found;
}

CatalogStats FileCatalog::stats() const
{
    statements();
    CatalogStats stats;
    SqliteStmt files(m_db, "SELECT count(*), coalesce(sum(size), 0) FROM files");
    files.step();
    stats.files = files.integer(0);
    stats.bytesIndexed = files.integer(1);
    m_fileCount = stats.files;
    SqliteStmt nameOnly(m_db, "SELECT (SELECT count(*) FROM nameonly),"
                              " (SELECT count(*) FROM unreadable)");
    nameOnly.step();
    stats.nameOnly = nameOnly.integer(0);
    stats.unreadable = nameOnly.integer(1);
    return stats;
}

long long FileCatalog::fileCount() const
{
    if (!m_fileCount) {
        statements();
        SqliteStmt count(m_db, "SELECT count(*) FROM files");
        count.step();
        m_fileCount = count.integer(0);
    }
    return *m_fileCount;
}

void FileCatalog::setIncrementalMerging(bool on)
{
    statements();
    // 4 is the full-text index's own default.
    m_db.exec(on ? "INSERT INTO text(text, rank) VALUES('automerge', 4)"
                 : "INSERT INTO text(text, rank) VALUES('automerge', 0)");
}

void FileCatalog::optimize()
{
    statements();
    m_db.exec("INSERT INTO text(text) VALUES('optimize')");
    m_db.exec("PRAGMA incremental_vacuum");
}

void FileCatalog::settleFirstPass()
{
    // A search looks a word up in every segment. In a million files a word
    // of one file took 0.04 ms in one segment, 0.07 ms in 8 and 0.14 ms in
    // 21, the first page of a word in nearly every file 48 ms in all three.
    // Merging rewrites the whole index on one core (10 s for those million
    // files, a tenth of the pass on the document corpus of bench/indexer):
    // worth it only where a pass left many.
    constexpr int kMostSegments = 8;
    if (indexSegments(kMostSegments) > kMostSegments) {
        optimize();
        return;
    }
    statements();
    m_db.exec("PRAGMA incremental_vacuum");
}

int FileCatalog::indexSegments(int atMost) const
{
    // The index's rows are numbered by segment: its id shifted left by 37,
    // plus the page (below 1 << 37, the index's own records).
    constexpr int kSegmentShift = 37;
    SqliteStmt next(m_db, "SELECT rowid FROM text_data WHERE rowid >= ?1 ORDER BY rowid LIMIT 1");
    int count = 0;
    long long from = 1LL << kSegmentShift;
    while (count <= atMost && next.bind(1, from).step()) {
        ++count;
        from = ((next.integer(0) >> kSegmentShift) + 1) << kSegmentShift;
        next.reset();
    }
    return count;
}
