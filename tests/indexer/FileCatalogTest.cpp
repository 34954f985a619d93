#include "indexer/FileCatalog.h"

#include "indexer/IndexedWords.h"
#include "indexer/PathOrder.h"
#include "indexer/StatementProvider.h"
#include "indexer/StoredText.h"
#include "indexer/WordTokenizer.h"
#include "tests/indexer/SqliteFaults.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace {

// What the tokenizer gives for a word list: count and words.
std::string wordList(size_t count, std::initializer_list<std::string_view> words)
{
    return WordTokenizer::wordList(std::vector<std::string_view>(words), count);
}

TEST(IndexedWordsTest, KeepsEachFoldedWordOnceWithTheWordCount)
{
    struct Case
    {
        const char* text;
        std::string removal;
    };
    const Case cases[] = {
        {"", wordList(0, {})},
        {" -- ... ", wordList(0, {})},
        {"Zebra apple zebra ZEBRA", wordList(4, {"apple", "zebra"})},
        {"Crème brûlée, CRÈME!", wordList(3, {"brulee", "creme"})},
        {"x-ray x_ray 3.14", wordList(6, {"14", "3", "ray", "x"})},
        // Words with other bytes inside, next to ASCII words and separators.
        {"naïve-Naïve ÆON Ärger_ärger 1a\u00a0b",
         wordList(7, {"1a", "arger", "b", "naive", "æon"})},
        {"Straße STRASSE", wordList(2, {"strasse"})},
        // Pairs of characters, the last one at the place of the last pair.
        {"北京大学", wordList(3, {"京大", "北京", "大学", "学"})},
    };
    IndexedWords words;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(words.removalText(c.text), std::optional<std::string>(c.removal));
        // Kept packed: the list, or the text itself when that is shorter.
        const std::optional<std::string> unpacked = IndexedWords::unpack(words.pack(c.text));
        EXPECT_TRUE(unpacked == c.removal || unpacked == std::string(c.text));
    }
    // A long word must not be what stands for the count: that would make
    // removing a few megabytes of text cost the index terabytes.
    std::string longFirst(100000, 'a');
    for (int i = 0; i < 200000; ++i)
        longFirst += " b";
    std::vector<std::string_view> tokens;
    const std::optional<std::string> removal = words.removalText(longFirst);
    ASSERT_TRUE(removal.has_value());
    WordTokenizer::tokenize(*removal, WordTokenizer::Purpose::Document,
                            [&](const WordTokenizer::Token& token) {
                                if (token.text.size() > 1)
                                    tokens.push_back(token.text);
                                return 0;
                            });
    EXPECT_EQ(tokens.size(), 1u);

    const auto packed = [](std::string_view payload) {
        return qCompress(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
    };
    for (const QByteArray& damaged :
         {QByteArray("\x00\x00\x01\x00garbage", 11), QByteArray("\x00\x00\x00\x00x", 5),
          packed("\xff"
                 "99999999999\xff"
                 "a"),
          packed("\xff"
                 "3"),
          packed("\xff"
                 "0\xff"
                 "a"),
          packed("\xff"
                 "2\xff\xff"
                 "a"),
          packed("\xff\xff"
                 "a"),
          packed("x"),
          // Declares 2 GiB unpacked: refused before anything is allocated.
          QByteArray("\x85\x00\x00\x00\x00\x01\x00\x00", 8)})
        EXPECT_FALSE(IndexedWords::unpack(damaged).has_value()) << damaged.toHex().constData();
}

// A catalogue and a plain FTS5 table that keeps its text, fed the same files:
// the phrases must find the same files with the same ranks however often the
// files were replaced or removed, or what removal hands back is wrong: the
// stored text with the path's name or a name of its own, or the packed words
// of a text too long to keep whole.
TEST(FileCatalogTest, ReplacingAndRemovingLeaveTheIndexAsIfFreshlyWritten)
{
    TestFolder folder;
    FileCatalog catalog(folder.filePath(QStringLiteral("catalog.db")));
    catalog.open();
    SqliteDb reference;
    reference.open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
    reference.exec("CREATE VIRTUAL TABLE text USING fts5(name, body, tokenize = 'lanternfly')");
    SqliteStmt referencePut(reference,
                            "INSERT OR REPLACE INTO text(rowid, name, body) VALUES(?1, ?2, ?3)");
    SqliteStmt referenceRemove(reference, "DELETE FROM text WHERE rowid = ?1");

    const std::vector<std::string> vocabulary = {
        "Über", "uber",     "red",      "Red-green", "green",  "blue",
        "ÉTÉ",  "ete",      "42",       "x",         "Straße", "STRASSE",
        "北京", "北京大学", "学习中文", "ภาษาไทย",   "中",     "コーヒー"};
    std::mt19937 random(20261211);
    const auto pick = [&](size_t count) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += vocabulary[random() % vocabulary.size()] + (random() % 5 ? " " : ", ");
        return text;
    };
    std::map<std::string, long long> ids; // path -> catalogue id
    for (int step = 0; step < 600; ++step) {
        const std::string path = "/tree/f" + std::to_string(random() % 40);
        const auto known = ids.find(path);
        catalog.begin();
        if (known != ids.end() && random() % 3 == 0) {
            catalog.remove(known->second);
            referenceRemove.bind(1, known->second).run();
            ids.erase(known);
        } else {
            const std::string name =
                random() % 2 ? pick(random() % 3) : path.substr(path.rfind('/') + 1);
            const std::string body = step % 50 == 7 ? pick(90000) : pick(random() % 30);
            const long long id = catalog.put(path, name, FileStamp{step, step, 1, step}, body);
            ids[path] = id;
            referencePut.bind(1, id).bindText(2, name).bindText(3, body).run();
        }
        catalog.commit();
        if (step % 150 == 149)
            catalog.optimize();
    }

    const auto ranked = [](const SqliteDb& db, const char* phrase) {
        SqliteStmt query(db, "SELECT rowid, round(bm25(text, 4.0, 1.0), 9) FROM text"
                             " WHERE text MATCH ?1 ORDER BY rowid");
        query.bindText(1, phrase);
        std::vector<std::pair<long long, double>> rows;
        while (query.step())
            rows.emplace_back(query.integer(0), query.real(1));
        return rows;
    };
    SqliteDb reader;
    reader.open(FileCatalog::nativePath(catalog.path()), SQLITE_OPEN_READONLY);
    for (const char* phrase :
         {"\"red green\"", "\"uber\"", "\"ete ete\"", "\"42 x\"", "\"blue\"", "\"strasse\"",
          "\"大学\"", "\"中\"*", "\"ไทย\"", "\"ヒー\"", "\"f7\"", "\"f1\"*"}) {
        SCOPED_TRACE(phrase);
        const auto found = ranked(reader, phrase);
        EXPECT_FALSE(found.empty());
        EXPECT_EQ(found, ranked(reference, phrase));
    }
    const int check =
        sqlite3_exec(catalog.handle(), "INSERT INTO text(text) VALUES('integrity-check')", nullptr,
                     nullptr, nullptr);
    EXPECT_EQ(check, SQLITE_OK) << sqlite3_errmsg(catalog.handle());
}

// A first pass writes a segment per batch: it ends merged into one only when
// there are many, and with no page left unused either way.
TEST(FileCatalogTest, AFirstPassEndsMergedWhenItLeftManySegments)
{
    std::mt19937 random(20261214);
    // Stored text of no words, which takes pages and leaves the index alone.
    std::string removed;
    for (int i = 0; i < 200000; ++i)
        removed += "!#$%&()*+,-./:;<=>?@[]^{|}~"[random() % 27];
    for (const int batches : {2, 12}) {
        SCOPED_TRACE(batches);
        TestFolder folder;
        FileCatalog catalog(folder.filePath(QStringLiteral("catalog.db")));
        catalog.open();
        catalog.setIncrementalMerging(false);
        for (int batch = 0; batch < batches; ++batch) {
            catalog.begin();
            for (int i = 0; i < 50; ++i) {
                const std::string name = "f" + std::to_string(batch * 50 + i);
                catalog.put("/home/" + name, name, FileStamp{i, i, 1, i},
                            "lantern " + std::string(2000, static_cast<char>('a' + i % 26)));
            }
            catalog.commit();
        }
        // The pages of a long text, freed at the end.
        catalog.begin();
        const long long gone = catalog.put("/home/gone", "gone", FileStamp{}, removed);
        catalog.commit();
        catalog.begin();
        catalog.remove(gone);
        catalog.commit();
        SqliteDb reader;
        reader.open(FileCatalog::nativePath(catalog.path()), SQLITE_OPEN_READONLY);
        const auto number = [&reader](const char* sql) {
            SqliteStmt query(reader, sql);
            return query.step() ? query.integer(0) : -1;
        };
        const int segments = catalog.indexSegments(20);
        ASSERT_GE(segments, batches);
        ASSERT_GT(number("PRAGMA freelist_count"), 0);

        catalog.settleFirstPass();
        EXPECT_EQ(catalog.indexSegments(20), segments > 8 ? 1 : segments);
        EXPECT_EQ(number("PRAGMA freelist_count"), 0);
        EXPECT_EQ(number("SELECT count(*) FROM text WHERE text MATCH 'lantern'"), batches * 50);
    }
}

// Files found by a word of the catalogue's own, through the search itself.
size_t filesWith(const QString& catalogue, const std::string& word)
{
    const StatementProvider provider(catalogue);
    return provider
        .run(QStringLiteral(" SELECT Filename FROM SCOPE('DEEP TRAVERSAL OF \"/\"')"
                            " WHERE CONTAINS('\"%1\"') ")
                 .arg(QString::fromStdString(word)))
        .rows.size();
}

// A text longer than the stored text keeps: word is only in the part cut off.
std::string longTextEndingIn(const std::string& word)
{
    std::string text;
    while (text.size() <= StoredText::kKeptBytes)
        text += "filler words of a long file ";
    return text + word;
}

// Every kind of file, changed and then removed: none of its old words may
// stay in the index, or a search finds a file that no longer says them.
TEST(FileCatalogTest, ChangedAndRemovedFilesLeaveNoOldWords)
{
    struct Case
    {
        const char* what;
        std::string path;
        std::string name;
        std::string oldText;
        std::string newText;
    };
    const Case cases[] = {
        {"whole text, the path's name", "/docs/plain.txt", "plain.txt", "older quince words",
         "newer quince words"},
        {"whole text, a name of its own", "/docs/own.txt", "quince name.txt",
         "older Straße 北京大学", "newer"},
        {"text cut for keeping", "/docs/long.txt", "long.txt", longTextEndingIn("older"),
         longTextEndingIn("newer")},
        {"whole text becomes cut", "/docs/grows.txt", "grows.txt", "older words",
         longTextEndingIn("newer")},
        {"cut text becomes whole", "/docs/shrinks.txt", "shrinks.txt", longTextEndingIn("older"),
         "newer words"},
        {"no text", "/docs/empty.txt", "empty.txt", "", "newer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const QString path = folder.filePath(QStringLiteral("catalog.db"));
        FileCatalog catalog(path);
        catalog.open();
        catalog.put("/docs/other.txt", "other.txt", FileStamp{1, 1, 1, 1}, "older newer");
        catalog.put(c.path, c.name, FileStamp{1, 2, 3, 4}, c.oldText);
        if (!c.oldText.empty()) {
            EXPECT_EQ(filesWith(path, "older"), 2u);
        }
        catalog.begin();
        catalog.put(c.path, c.name, FileStamp{2, 3, 3, 4}, c.newText);
        catalog.commit();
        EXPECT_EQ(filesWith(path, "older"), 1u);
        EXPECT_EQ(filesWith(path, "newer"), 2u);
        catalog.remove(catalog.find(c.path)->id);
        // The next file takes the removed one's id: words left under it would be found again.
        catalog.put("/docs/later.txt", "later.txt", FileStamp{3, 3, 3, 5}, "unrelated");
        EXPECT_EQ(catalog.find("/docs/later.txt")->id, 2);
        EXPECT_EQ(filesWith(path, "older"), 1u);
        EXPECT_EQ(filesWith(path, "newer"), 1u);
        EXPECT_EQ(filesWith(path, "quince"), 0u);
        EXPECT_EQ(filesWith(path, "filler"), 0u);
        EXPECT_EQ(filesWith(path, PathOrder::nameOf(c.path).substr(0, 4).data()), 0u);
    }
}

// The value kept for excerpts without its checksum, as catalogues before
// version 9 wrote it: the frame's flag cleared and its last four bytes gone.
QByteArray withoutChecksum(QByteArray stored)
{
    stored[4] = static_cast<char>(stored[4] & ~0x04);
    stored.chop(4);
    return stored;
}

// Runs sql with ?1 the value and ?2 the id, beside the catalogue's own connection.
void setColumn(const QString& catalogue, const char* sql, const QByteArray& value, long long id)
{
    SqliteDb db;
    db.open(FileCatalog::nativePath(catalogue), SQLITE_OPEN_READWRITE);
    SqliteStmt(db, sql)
        .bindBlob(1, std::string_view(value.constData(), static_cast<size_t>(value.size())))
        .bind(2, id)
        .run();
}

TEST(FileCatalogTest, DamagedRemovalWordsAndAClosedCatalogueAreErrorsNotCrashes)
{
    TestFolder folder;
    FileCatalog catalog(folder.filePath(QStringLiteral("catalog.db")));
    catalog.open();
    const QByteArray stored = StoredText::compress("some words");
    struct Case
    {
        const char* what;
        const char* sql; // ?1 the damaged value, ?2 the file's id
        QByteArray value;
        std::string text;
    };
    const Case cases[] = {
        {"packed words", "UPDATE words SET packed = ?1 WHERE id = ?2",
         QByteArray("\0\0\0\x10\xff\xff", 6), longTextEndingIn("words")},
        {"stored text cut short", "UPDATE stored SET text = ?1 WHERE id = ?2",
         stored.left(stored.size() - 3), "some words"},
        {"stored text with a byte changed", "UPDATE stored SET text = ?1 WHERE id = ?2",
         QByteArray(stored).replace("some", "sane"), "some words"},
        // It would decompress to other words without a sign.
        {"stored text without its checksum", "UPDATE stored SET text = ?1 WHERE id = ?2",
         withoutChecksum(stored), "some words"},
        {"stored text with more after it", "UPDATE stored SET text = ?1 WHERE id = ?2",
         stored + stored, "some words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const long long id = catalog.put("/a", "a", {}, c.text);
        setColumn(catalog.path(), c.sql, c.value, id);
        try {
            catalog.remove(id);
            ADD_FAILURE() << "no error";
        } catch (const SqliteError& error) {
            // Corruption: the service rebuilds the catalogue rather than feed the index wrong
            // words.
            EXPECT_TRUE(error.isCorrupt()) << error.what();
        }
        catalog.rebuild(QStringLiteral("the test goes on"));
    }

    catalog.close();
    EXPECT_THROW(catalog.find("/a"), SqliteError);
    EXPECT_THROW(catalog.begin(), SqliteError);
    EXPECT_THROW(catalog.put("/b", "b", {}, "text"), SqliteError);
}

// Only damage is a reason to start afresh: a catalogue that cannot be read for
// a moment, is locked by another writer or sits on a full disk keeps its files.
TEST(FileCatalogTest, ErrorsOtherThanDamageLeaveTheCatalogueAsItIs)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    {
        FileCatalog catalog(path);
        catalog.open();
        catalog.put("/docs/a.txt", "a.txt", FileStamp{1, 2, 3, 4}, "kept words");
    }
    SqliteFaults faults("catalog.db");
    for (const auto fault : {SqliteFaults::Fault::CannotOpen, SqliteFaults::Fault::ReadError,
                             SqliteFaults::Fault::DiskFull, SqliteFaults::Fault::Busy}) {
        SCOPED_TRACE(static_cast<int>(fault));
        faults.set(fault);
        FileCatalog catalog(path);
        try {
            catalog.open();
            ADD_FAILURE() << "opened in spite of the fault";
        } catch (const SqliteError& error) {
            EXPECT_FALSE(error.isCorrupt()) << error.what();
        }
        EXPECT_FALSE(catalog.isOpen());
        EXPECT_THROW(catalog.openForReading(), SqliteError);
        faults.set(SqliteFaults::Fault::None);
        catalog.open();
        EXPECT_FALSE(catalog.wasRebuilt());
        EXPECT_TRUE(catalog.find("/docs/a.txt").has_value());
    }
}

TEST(FileCatalogTest, UnreadableMarksFollowTheFile)
{
    TestFolder folder;
    FileCatalog catalog(folder.filePath(QStringLiteral("catalog.db")));
    catalog.open();
    catalog.put("/docs/locked.txt", "locked.txt", FileStamp{5, 6, 3, 7}, "");
    catalog.markUnreadable("/docs/locked.txt", 42);
    EXPECT_EQ(catalog.find("/docs/locked.txt")->unreadableCtimeNs, 42);
    EXPECT_EQ(catalog.stats().unreadable, 1);
    // Read at last: the mark goes.
    catalog.put("/docs/locked.txt", "locked.txt", FileStamp{5, 6, 3, 7}, "open words");
    EXPECT_FALSE(catalog.find("/docs/locked.txt")->unreadableCtimeNs.has_value());
    // Removed while unreadable: the mark goes with the file.
    catalog.markUnreadable("/docs/locked.txt", 43);
    catalog.remove(catalog.find("/docs/locked.txt")->id);
    EXPECT_EQ(catalog.stats().unreadable, 0);
}

// The count shown every second follows this connection's writes without
// counting again, and a rolled-back batch does not leave its files in it.
TEST(FileCatalogTest, FileCountFollowsWritesAndRollbacks)
{
    TestFolder folder;
    FileCatalog catalog(folder.filePath(QStringLiteral("catalog.db")));
    catalog.open();
    EXPECT_EQ(catalog.fileCount(), 0);
    const long long a = catalog.put("/a", "a", {}, "one");
    catalog.put("/b", "b", {}, "two");
    catalog.put("/a", "a", FileStamp{1, 1, 1, 1}, "one again");
    EXPECT_EQ(catalog.fileCount(), 2);
    catalog.remove(a);
    catalog.remove(a);
    EXPECT_EQ(catalog.fileCount(), 1);
    catalog.begin();
    catalog.put("/c", "c", {}, "three");
    catalog.put("/d", "d", {}, "four");
    EXPECT_EQ(catalog.fileCount(), 3);
    catalog.rollback();
    EXPECT_EQ(catalog.fileCount(), 1);
    EXPECT_EQ(catalog.stats().files, catalog.fileCount());
    catalog.close();
    EXPECT_THROW(catalog.fileCount(), SqliteError);
}

// A folder's files as a walk compares them: only its own, whatever the
// subfolders' names sort among them, each with its stamp and unreadable mark.
TEST(FileCatalogTest, FilesInAFolderLeaveOutTheSubfolders)
{
    TestFolder folder;
    FileCatalog catalog(folder.filePath(QStringLiteral("catalog.db")));
    catalog.open();
    const char* paths[] = {"/home/a.txt",   "/home/a/deep.txt", "/home/a/b/deeper.txt",
                           "/home/a-b.txt", "/home/a0.txt",     "/home/z.txt",
                           "/home/z/1.txt", "/home0.txt",       "/home-x/c.txt",
                           "/top.txt",      "/home/\xff.txt"};
    long long stamp = 0;
    for (const char* path : paths) {
        ++stamp;
        catalog.put(path, "", FileStamp{stamp, stamp, 1, stamp}, "words");
    }
    catalog.markUnreadable("/home/z.txt", 77);
    const auto names = [&](const std::string& of) {
        std::vector<std::string> found;
        for (const auto& [name, entry] : catalog.filesIn(of)) {
            found.push_back(name);
            EXPECT_EQ(entry.id, catalog.find(of + (of.ends_with('/') ? "" : "/") + name)->id);
        }
        return found;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names("/home"), (Names{"a-b.txt", "a.txt", "a0.txt", "z.txt", "\xff.txt"}));
    EXPECT_EQ(names("/home/"), names("/home"));
    EXPECT_EQ(names("/home/a"), Names{"deep.txt"});
    EXPECT_EQ(names("/"), (Names{"home0.txt", "top.txt"}));
    EXPECT_TRUE(names("/nowhere").empty());
    const auto files = catalog.filesIn("/home");
    ASSERT_EQ(files.size(), 5u);
    EXPECT_EQ(files[3].second.unreadableCtimeNs, 77);
    EXPECT_EQ(files[3].second.stamp, (FileStamp{6, 6, 1, 6}));
    EXPECT_FALSE(files[1].second.unreadableCtimeNs.has_value());
}

// A catalogue holding /docs/a.txt with text, then made by sql into what an
// earlier version left.
void writeOlderCatalogue(const QString& path, const char* text, const char* sql)
{
    FileCatalog catalog(path);
    catalog.open();
    catalog.put("/docs/a.txt", "a.txt", FileStamp{1, 2, 3, 4}, text);
    catalog.close();
    SqliteDb db;
    db.open(FileCatalog::nativePath(path), SQLITE_OPEN_READWRITE);
    db.exec(sql);
}

// A catalogue whose words were cut by the earlier tokenizer would miss words
// of unspaced scripts and of full case folding without a sign: readers refuse
// it with a message, the service rebuilds it.
TEST(FileCatalogTest, CatalogueOfTheEarlierTokenizerIsRefusedAndRebuilt)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    writeOlderCatalogue(path, "Straße",
                        "DROP TABLE text; CREATE VIRTUAL TABLE text USING fts5(name, body,"
                        " content = '', tokenize = 'unicode61 remove_diacritics 2');"
                        "INSERT INTO text(rowid, name, body) VALUES(1, 'a.txt', 'Straße');"
                        "PRAGMA user_version = 5");
    const StatementProvider provider(path);
    const QString statement = QStringLiteral(
        " SELECT Filename FROM SCOPE('DEEP TRAVERSAL OF \"/\"') WHERE CONTAINS('\"strasse\"') ");
    try {
        provider.run(statement);
        ADD_FAILURE() << "an old catalogue answered";
    } catch (const StatementError& error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("another version")), -1)
            << error.what();
    }
    FileCatalog catalog(path);
    EXPECT_THROW(catalog.openForReading(), SqliteError);
    catalog.open();
    EXPECT_TRUE(catalog.wasRebuilt());
    EXPECT_FALSE(catalog.find("/docs/a.txt").has_value());
    catalog.put("/docs/a.txt", "a.txt", FileStamp{1, 2, 3, 4}, "Straße");
    EXPECT_EQ(provider.run(statement).rows.size(), 1u);
}

// The text kept for excerpts follows the file: replaced with it, gone with
// it, and a damaged value is no text rather than a crash or garbage.
TEST(FileCatalogTest, StoredTextFollowsTheFile)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    FileCatalog catalog(path);
    catalog.open();
    const StatementProvider provider(path);
    const auto textOf = [&](long long id) {
        return provider.textsOf({id}).front();
    };

    const long long a = catalog.put("/docs/a.txt", "a.txt", FileStamp{1, 2, 3, 4}, "first words");
    const long long b = catalog.put("/docs/b.txt", "b.txt", FileStamp{1, 2, 3, 5}, "other words");
    EXPECT_EQ(provider.textsOf({b, a, 999}), (std::vector<std::optional<std::string>>{
                                                 "other words", "first words", std::nullopt}));

    catalog.begin();
    catalog.put("/docs/a.txt", "a.txt", FileStamp{2, 3, 3, 4}, "second words");
    catalog.commit();
    EXPECT_EQ(textOf(a), "second words");
    // Now unreadable: found by its name, with no text of what it was.
    catalog.put("/docs/a.txt", "a.txt", FileStamp{3, 4, 3, 4}, "");
    EXPECT_EQ(textOf(a), std::nullopt);
    catalog.remove(b);
    EXPECT_EQ(textOf(b), std::nullopt);

    // A big text keeps its start, all an excerpt reads, in a fraction of its
    // size; a cut inside a character keeps none of it.
    std::string words;
    for (int i = 0; words.size() < 1000000; ++i)
        words += "w\xc3\xb6rd" + std::to_string(i % 5000) + ' ';
    const std::string big = std::string(StoredText::kKeptBytes - 1, 'x') + "\xc3\xa9" + words;
    const long long c = catalog.put("/docs/c.txt", "c.txt", FileStamp{1, 2, 3, 6}, big);
    EXPECT_EQ(textOf(c), big.substr(0, StoredText::kKeptBytes - 1));
    EXPECT_EQ(provider.textsOf({c, a}, 1000),
              (std::vector<std::optional<std::string>>{big.substr(0, 1000), std::nullopt}));
    const QByteArray wordsStored = StoredText::compress(words);
    EXPECT_LT(wordsStored.size(), static_cast<qsizetype>(StoredText::kKeptBytes / 4));
    const std::string wordsKept = StoredText::decompress(wordsStored.toStdString()).value_or("");
    EXPECT_GT(wordsKept.size(), StoredText::kKeptBytes - 4);
    EXPECT_TRUE(words.starts_with(wordsKept));

    for (const char* damage : {"x'00'", "x'28b52ffd'", "x'28b52ffd2400ffffffff0000'",
                               "substr(text, 1, length(text) / 2)", "zeroblob(64)"}) {
        SCOPED_TRACE(damage);
        sqlite3_exec(
            catalog.handle(),
            ("UPDATE stored SET text = " + std::string(damage) + " WHERE id = " + std::to_string(c))
                .c_str(),
            nullptr, nullptr, nullptr);
        EXPECT_EQ(textOf(c), std::nullopt);
        EXPECT_EQ(provider.textsOf({c}, 1000).front(), std::nullopt);
        catalog.put("/docs/c.txt", "c.txt", FileStamp{1, 2, 3, 6}, big);
    }
}

// A catalogue of the version before stored text keeps its files and answers
// searches; every file is read again by the next pass, which keeps its text.
TEST(FileCatalogTest, CatalogueWithoutStoredTextIsUpgradedInPlace)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    writeOlderCatalogue(path, "kept words", "DROP TABLE stored; PRAGMA user_version = 6");
    FileCatalog catalog(path);
    catalog.open();
    EXPECT_FALSE(catalog.wasRebuilt());
    const std::optional<CatalogEntry> entry = catalog.find("/docs/a.txt");
    ASSERT_TRUE(entry.has_value());
    EXPECT_NE(entry->stamp, (FileStamp{1, 2, 3, 4})); // read again by the next pass
    const StatementProvider provider(path);
    EXPECT_EQ(provider
                  .run(QStringLiteral(" SELECT Filename FROM SCOPE('DEEP TRAVERSAL OF \"/\"')"
                                      " WHERE CONTAINS('\"kept words\"') "))
                  .rows.size(),
              1u);
    EXPECT_EQ(provider.textsOf({entry->id}).front(), std::nullopt);
    catalog.put("/docs/a.txt", "a.txt", FileStamp{1, 2, 3, 4}, "kept words");
    EXPECT_EQ(provider.textsOf({entry->id}).front(), "kept words");
    catalog.close();
    catalog.open();
    EXPECT_EQ(catalog.find("/docs/a.txt")->stamp, (FileStamp{1, 2, 3, 4}));
}

// A catalogue without the orders by date and size gains them when the
// service opens it: nothing is read again, searches find what they found.
TEST(FileCatalogTest, CatalogueWithoutTheOrdersGainsThemInPlace)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    writeOlderCatalogue(path, "kept words",
                        "DROP INDEX files_mtime; DROP INDEX files_size; PRAGMA user_version = 7");
    const QString statement = QStringLiteral(" SELECT Filename FROM SCOPE('DEEP TRAVERSAL OF"
                                             " \"/\"') WHERE CONTAINS('\"kept words\"') ");
    // Readers wait for the service to upgrade it.
    EXPECT_THROW(StatementProvider(path).run(statement), StatementError);
    FileCatalog catalog(path);
    catalog.open();
    EXPECT_FALSE(catalog.wasRebuilt());
    const std::optional<CatalogEntry> entry = catalog.find("/docs/a.txt");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->stamp, (FileStamp{1, 2, 3, 4}));
    const StatementProvider provider(path);
    EXPECT_EQ(provider.run(statement).rows.size(), 1u);
    EXPECT_EQ(provider.textsOf({entry->id}).front(), "kept words");
    SqliteDb db;
    db.open(FileCatalog::nativePath(path), SQLITE_OPEN_READONLY);
    SqliteStmt indexes(db, "SELECT group_concat(name) FROM (SELECT name FROM"
                           " sqlite_schema WHERE type = 'index' AND tbl_name = 'files'"
                           " AND sql IS NOT NULL ORDER BY name)");
    ASSERT_TRUE(indexes.step());
    EXPECT_EQ(indexes.text(0), "files_mtime,files_size");
}

// A version 8 catalogue keeps every file's words packed, and its stored
// text has no checksum: its files are changed and removed by those words,
// and files written after the upgrade beside them by their stored text.
TEST(FileCatalogTest, CatalogueOfVersion8IsTakenInPlaceAndItsFilesStillRemoved)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    {
        FileCatalog catalog(path);
        catalog.open();
        const std::string texts[] = {"older kept words", longTextEndingIn("older")};
        for (int i = 0; i < 2; ++i) {
            const std::string file = "/docs/" + std::to_string(i) + ".txt";
            const long long id =
                catalog.put(file, PathOrder::nameOf(file).data(), FileStamp{1, 2, 3, i}, texts[i]);
            setColumn(path,
                      "INSERT OR REPLACE INTO words(id, name, packed) VALUES(?2, (SELECT"
                      " CAST(substr(path, length('/docs/') + 1) AS TEXT) FROM files WHERE id = ?2),"
                      " ?1)",
                      IndexedWords().pack(texts[i]), id);
            setColumn(path, "UPDATE stored SET text = ?1 WHERE id = ?2",
                      withoutChecksum(StoredText::compress(texts[i])), id);
        }
    }
    SqliteDb db;
    db.open(FileCatalog::nativePath(path), SQLITE_OPEN_READWRITE);
    db.exec("DELETE FROM text_config WHERE k = 'hashsize'; PRAGMA user_version = 8");
    db.close();
    // Readers wait for the service to take it.
    EXPECT_THROW(
        StatementProvider(path).run(QStringLiteral(
            " SELECT Filename FROM SCOPE('DEEP TRAVERSAL OF \"/\"') WHERE CONTAINS('x') ")),
        StatementError);
    FileCatalog catalog(path);
    catalog.open();
    EXPECT_FALSE(catalog.wasRebuilt());
    {
        // The upgrade also gives the index the larger batches of new words.
        db.open(FileCatalog::nativePath(path), SQLITE_OPEN_READONLY);
        SqliteStmt hashSize(db, "SELECT v FROM text_config WHERE k = 'hashsize'");
        ASSERT_TRUE(hashSize.step());
        EXPECT_EQ(hashSize.integer(0), 8 << 20);
        db.close();
    }
    EXPECT_EQ(catalog.find("/docs/1.txt")->stamp, (FileStamp{1, 2, 3, 1}));
    EXPECT_EQ(filesWith(path, "older"), 2u);
    catalog.put("/docs/new.txt", "new.txt", FileStamp{1, 2, 3, 9}, "older newer");
    catalog.put("/docs/0.txt", "0.txt", FileStamp{2, 2, 3, 0}, "newer");
    EXPECT_EQ(filesWith(path, "older"), 2u);
    EXPECT_EQ(filesWith(path, "kept"), 0u);
    catalog.remove(catalog.find("/docs/1.txt")->id);
    EXPECT_EQ(filesWith(path, "older"), 1u);
    EXPECT_EQ(filesWith(path, "filler"), 0u);
    catalog.removeTree("/docs");
    EXPECT_EQ(filesWith(path, "older"), 0u);
    EXPECT_EQ(filesWith(path, "newer"), 0u);
    catalog.close();
    catalog.open();
    EXPECT_EQ(catalog.stats().files, 0);
}

// The whole file is checked when it opens only after a run that did not
// close it (killed, crashed) or a week after its last check; after a clean
// close, damage shows when its pages are read, as an error the service
// rebuilds on.
TEST(FileCatalogTest, OnlyACatalogueNotClosedCleanlyIsCheckedWhenItOpens)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    // The mark of a clean close: taken away as a killed run leaves it, left
    // as the close wrote it, or saying the last check was long ago.
    enum class Mark
    {
        None,
        Fresh,
        Old
    };
    const auto damaged = [&](Mark mark) {
        QFile::remove(path);
        {
            FileCatalog catalog(path);
            catalog.open();
            catalog.begin();
            for (int i = 0; i < 400; ++i)
                catalog.put("/docs/" + std::to_string(i) + ".txt", std::to_string(i) + ".txt",
                            FileStamp{i, i, 1, i}, "some words " + std::to_string(i));
            catalog.commit();
        }
        EXPECT_TRUE(QFile::exists(path + "-closed"));
        if (mark == Mark::None)
            QFile::remove(path + "-closed");
        if (mark == Mark::Old) {
            QFile marker(path + "-closed");
            EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
            marker.write(QByteArray::number(QDateTime::currentSecsSinceEpoch() - 8 * 24 * 3600));
        }
        // The pages of the files' rows.
        std::vector<qint64> pages;
        {
            SqliteDb db;
            db.open(FileCatalog::nativePath(path), SQLITE_OPEN_READONLY);
            SqliteStmt leaves(db, "SELECT pageno FROM dbstat WHERE name = 'files'"
                                  " AND pagetype = 'leaf'");
            while (leaves.step())
                pages.push_back(leaves.integer(0));
        }
        EXPECT_GT(pages.size(), 1u);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        for (const qint64 page : pages) {
            file.seek((page - 1) * 4096);
            file.write(QByteArray(4096, 'x'));
        }
    };
    for (const Mark mark : {Mark::None, Mark::Old}) {
        damaged(mark);
        FileCatalog catalog(path);
        catalog.open();
        EXPECT_TRUE(catalog.wasRebuilt());
        EXPECT_EQ(catalog.stats().files, 0);
    }
    damaged(Mark::Fresh);
    FileCatalog catalog(path);
    catalog.open();
    EXPECT_FALSE(catalog.wasRebuilt());
    try {
        catalog.find("/docs/7.txt");
        ADD_FAILURE() << "damage not seen";
    } catch (const SqliteError& error) {
        EXPECT_TRUE(error.isCorrupt()) << error.what();
    }
}

TEST(FileCatalogTest, CatalogueOfTheEarlierVersionIsRebuilt)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    {
        SqliteDb db;
        db.open(FileCatalog::nativePath(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.exec("CREATE TABLE files(id INTEGER PRIMARY KEY, path BLOB);"
                "CREATE VIRTUAL TABLE text USING fts5(name, body);"
                "PRAGMA application_id = 1279674712; PRAGMA user_version = 1");
    }
    FileCatalog catalog(path);
    // Looking only changes nothing.
    EXPECT_THROW(catalog.openForReading(), SqliteError);
    EXPECT_FALSE(catalog.wasRebuilt());
    catalog.open();
    EXPECT_TRUE(catalog.wasRebuilt());
    EXPECT_EQ(catalog.put("/a", "a", {}, "fresh"), 1);
}

} // namespace
