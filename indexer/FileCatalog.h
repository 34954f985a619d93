#pragma once

#include "indexer/IndexedWords.h"
#include "indexer/Sqlite.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the crawler compares to tell a changed file from an unchanged one.
struct FileStamp
{
    long long size = 0;
    long long mtimeNs = 0;
    long long device = 0;
    long long inode = 0;
    bool operator==(const FileStamp&) const = default;
};

struct CatalogEntry
{
    long long id = 0;
    FileStamp stamp;
    // Set while the file could not be read: its change time (ns) when that was
    // found. Another change time means its permissions changed: read it again.
    std::optional<long long> unreadableCtimeNs;
};

struct CatalogStats
{
    long long files = 0;
    long long nameOnly = 0;
    long long unreadable = 0;
    long long bytesIndexed = 0;
};

// The full-text catalogue: one SQLite file in WAL mode, so the desktop search
// reads while the indexer writes. Paths are kept as the raw bytes of the file
// system (names need not be UTF-8); the name and the text are indexed by FTS5.
// The index keeps positions but no copy of the text: removing a file again
// needs the name and text it was indexed with. The start of the text is kept
// zstd-compressed (StoredText) for the excerpts of result pages; when that
// holds the whole text it is what removal hands back to the index, and the
// name comes from the path (kept in `words` only where it differs). Only a
// text cut for keeping has its words packed beside it (IndexedWords).
// A file that is not a catalogue of this version, or is damaged, is replaced
// by an empty one; any other error leaves the file as it is.
class FileCatalog
{
public:
    // Version 6 cuts words with the catalogue's own tokenizer (every script,
    // full case folding); an older catalogue would answer queries cut the new
    // way wrongly, so it is rebuilt. Version 7 keeps each file's text: a
    // version 6 catalogue is upgraded in place and its files read again by
    // the next pass, answering searches with their old words meanwhile.
    // Version 8 orders the files by date and by size (indexes added in place
    // to a version 7 catalogue, nothing read again). Version 9 removes a file
    // by its stored text where that is whole: a file written so has no
    // packed words, which version 8 would need to remove it. A version 8
    // catalogue is taken as it is (its files keep their packed words).
    static constexpr int kSchemaVersion = 9;

    explicit FileCatalog(QString path);
    // Opens for writing, creating the folder and the file as needed. A damaged
    // catalogue or one of another version is rebuilt; any other failure (busy,
    // unreadable, a full disk) throws SqliteError and leaves the file alone.
    // The whole file is checked only when it was not closed cleanly (a run
    // killed or crashed, a power cut) or was last checked a week ago;
    // otherwise damage shows when a page is read, as SqliteError::isCorrupt,
    // and the service rebuilds it then.
    void open();
    // Opens an existing catalogue read-only, for looking only: nothing is
    // created, checked or rebuilt. Throws SqliteError.
    void openForReading();
    ~FileCatalog() { close(); }
    FileCatalog(const FileCatalog&) = delete;
    FileCatalog& operator=(const FileCatalog&) = delete;
    // Closing a catalogue opened for writing marks it closed cleanly: the next
    // open skips the integrity check.
    void close();
    bool isOpen() const { return m_statements != nullptr; }
    // Deletes the file and starts an empty one; reason goes to the log.
    void rebuild(const QString& reason);
    QString path() const { return m_path; }
    bool wasRebuilt() const { return m_rebuilt; }

    void begin();
    void commit();
    void rollback();

    std::optional<CatalogEntry> find(const std::string& path) const;
    // The files directly in folder (not below its subfolders), sorted by name
    // as bytes: what a walk compares a folder's listing with, one range read
    // of the path index instead of a lookup per file.
    std::vector<std::pair<std::string, CatalogEntry>> filesIn(const std::string& folder) const;
    // Inserts or replaces one file's row; returns its id. storedText is
    // StoredText::compress(text) and packedWords IndexedWords::pack(text) when
    // the caller made them already (on another thread); packed words are
    // needed only when the stored text does not hold the whole text
    // (StoredText::holdsWhole), and made here when missing then.
    // A file marked unreadable is no longer.
    long long put(const std::string& path, const std::string& name, const FileStamp& stamp,
                  std::string_view text, const QByteArray* packedWords = nullptr,
                  const QByteArray* storedText = nullptr);
    // The file at path (put already) could not be read; ctimeNs is its change time.
    void markUnreadable(const std::string& path, long long ctimeNs);
    void remove(long long id);
    // The file and everything below it as a folder; returns the number removed.
    long long removeTree(const std::string& path);
    // Calls visit(id, path) for every file at or below folder ("" for all).
    template <typename Visit> void forEachUnder(const std::string& folder, Visit visit) const;

    // Files whose extraction once took the service down: indexed by name only.
    void markNameOnly(const std::string& path);
    bool isNameOnly(const std::string& path) const;

    // Counts every row (a scan of an index: tens of milliseconds for a
    // million files); the file count it finds is kept for fileCount().
    CatalogStats stats() const;
    // The files in the catalogue, kept up to date by this connection's own
    // writes after one count: cheap enough to show every second. Another
    // writer's changes show after the next stats() or open.
    long long fileCount() const;
    // Merges the index segments and returns the pages that frees; worth it after a large pass.
    void optimize();
    // After a first pass: merges the index when the pass left it in so many
    // segments that searches slow down, and otherwise only returns the pages
    // the pass's own merges freed.
    void settleFirstPass();
    // The segments the full-text index is in, counted up to atMost + 1.
    int indexSegments(int atMost) const;
    // Off: segments are merged only when too many pile up on a level, so a
    // first pass that ends in settleFirstPass() merges its words at most once,
    // not along the way as well. The setting is kept in the catalogue; on by default.
    void setIncrementalMerging(bool on);
    // False when the file on disk no longer starts as an SQLite database: it
    // was overwritten or damaged under us, and the open connection cannot tell.
    bool fileLooksIntact() const;
    // The connection, for maintenance pragmas; null while closed.
    sqlite3* handle() const { return m_db.handle(); }

    // The native bytes of a path and back, for the raw-path columns.
    static std::string nativePath(const QString& path);

private:
    struct Statements;
    void openExisting();
    QString closedMarkerPath() const;
    void createSchema();
    void upgradeFrom6();
    void upgradeFrom7();
    void upgradeFrom8();
    void prepare();
    // The prepared statements; throws SqliteError while the catalogue is closed.
    Statements& statements() const;
    void removeText(long long id);
    // Keeps the row's word count in its chunk: written with the batch, or at
    // once outside a transaction.
    void setLength(long long id, std::uint32_t words);
    void writeLengths();

    QString m_path;
    SqliteDb m_db;
    std::unique_ptr<IndexedWords> m_words; // made on the first put without packed words
    bool m_rebuilt = false;
    bool m_writing = false;   // opened by open(), marked closed cleanly by close()
    qint64 m_lastChecked = 0; // when the file was last checked whole, seconds since 1970
    std::shared_ptr<Statements> m_statements;
    std::map<long long, std::string> m_changedLengths; // chunk -> its new blob
    // Files counted and changed by our writes since; none until counted, and
    // dropped with a transaction rolled back.
    mutable std::optional<long long> m_fileCount;
};

struct FileCatalog::Statements
{
    explicit Statements(const SqliteDb& db);
    SqliteStmt find;
    SqliteStmt filesFrom;
    SqliteStmt insertFile;
    SqliteStmt updateFile;
    SqliteStmt deleteFile;
    SqliteStmt insertText;
    SqliteStmt deleteText;
    SqliteStmt insertWords;
    SqliteStmt insertName;
    SqliteStmt findRemoval;
    SqliteStmt deleteWords;
    SqliteStmt insertStored;
    SqliteStmt deleteStored;
    SqliteStmt under;
    SqliteStmt all;
    SqliteStmt markNameOnly;
    SqliteStmt isNameOnly;
    SqliteStmt markUnreadable;
    SqliteStmt clearUnreadable;
    SqliteStmt clearUnreadableOf;
    SqliteStmt findLengths;
    SqliteStmt writeLengths;
};

// Which file a path names now. A catalogue deleted and made anew (after
// damage, say) is another file, which a connection kept open on the old one
// would not notice; while that connection stays open, the old inode cannot be
// reused, so another device or inode means another file.
struct FileIdentity
{
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool regular = false; // a plain file, not a folder or a device
    bool sameFileAs(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode;
    }
};
// Nothing when no file is at the native path.
std::optional<FileIdentity> fileIdentityOf(const std::string& nativePath);

// Lower and upper bound of the raw paths below folder: folder + "/" to folder + "0"
// ('0' follows '/'), so a range scan on the unique path index finds them.
std::pair<std::string, std::string> pathRangeBelow(const std::string& folder);

template <typename Visit>
void FileCatalog::forEachUnder(const std::string& folder, Visit visit) const
{
    if (folder.empty() || folder == "/") {
        SqliteStmt& all = statements().all;
        while (all.step())
            visit(all.integer(0), std::string(all.blob(1)));
        all.reset();
        return;
    }
    const auto [low, high] = pathRangeBelow(folder);
    SqliteStmt& under = statements().under;
    under.bindBlob(1, low).bindBlob(2, high).bindBlob(3, folder);
    while (under.step())
        visit(under.integer(0), std::string(under.blob(1)));
    under.reset();
}
