#include "indexer/RelevanceRank.h"

#include "indexer/FileCatalog.h"
#include "indexer/RowLengths.h"
#include "indexer/StatementProvider.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace IndexerTest;

namespace {

// Rows of a query with one text parameter, column 0 as integers.
std::vector<qint64> idsOf(sqlite3* db, const char* sql, const std::string& parameter = {})
{
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    if (!parameter.empty())
        sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<qint64> ids;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    return ids;
}

void exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
}

// The index's own ranking: bm25 with a name match weighing four, best first,
// equal scores by the lower id.
std::vector<qint64> bm25Order(const QString& catalogPath, const std::string& phrase,
                              const std::string& folder = {})
{
    FileCatalog catalog(catalogPath);
    catalog.open();
    return idsOf(catalog.handle(),
                 ("SELECT text.rowid FROM text JOIN files f ON f.id = text.rowid"
                  " WHERE text MATCH ?1 AND CAST(substr(f.path, 1, " +
                  std::to_string(folder.size()) + ") AS TEXT) = '" + folder +
                  "' ORDER BY bm25(text, 4.0, 1.0), text.rowid")
                     .c_str(),
                 '"' + phrase + '"');
}

// Files whose texts repeat every twelve files, so that many share their
// score exactly; every ninth has the word in its name as well; three
// folders for the scoped searches. Then some are replaced and removed.
QString writeFixture(TestFolder& folder)
{
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    FileCatalog catalog(path);
    catalog.open();
    catalog.begin();
    const auto textOf = [](int kind) {
        std::string text;
        for (int i = 0; i < kind % 4; ++i)
            text += "ember ";
        for (int i = 0; i < (kind * 7) % 13; ++i)
            text += "ash ";
        if (kind % 3 == 0)
            text += "red ember glow";
        return text;
    };
    for (int i = 0; i < 60; ++i) {
        const std::string name = (i % 9 == 0 ? "ember-" : "file-") + std::to_string(i) + ".txt";
        const std::string file = "/docs/" + std::string(1, char('a' + i % 3)) + '/' + name;
        catalog.put(file, name, FileStamp{i, i, 1, i}, textOf(i % 12));
    }
    catalog.commit();
    // Outside a transaction, as a single change is written.
    catalog.put("/docs/a/file-3.txt", "file-3.txt", FileStamp{3, 3, 1, 3},
                "ember ember ember ember ember");
    catalog.remove(catalog.find("/docs/b/file-4.txt")->id);
    catalog.begin();
    catalog.remove(catalog.find("/docs/c/file-5.txt")->id);
    catalog.put("/docs/c/ember-late.txt", "ember-late.txt", FileStamp{1, 1, 1, 99}, "ash ash");
    // Runs without blanks give pairs and a last character at the same place,
    // which the row's word count leaves out.
    catalog.put("/docs/c/\xe7\x81\xab.txt", "\xe7\x81\xab.txt", FileStamp{1, 1, 1, 98},
                "\xe7\x81\xab\xe8\x8a\xb1\xe7\x81\xab ash \xe7\x81\xab ember STRASSE");
    catalog.commit();
    return path;
}

std::vector<qint64> firstHits(const QString& catalogPath, const QString& phrase, size_t limit,
                              const QString& folder = QStringLiteral("\\"))
{
    return StatementProvider(catalogPath)
        .firstHits(phraseStatement(phrase, folder), HitOrder::Relevance, limit)
        .ids;
}

// The packed lengths say what the index's own size records say, row by row.
void expectLengthsMatchTheIndex(const QString& catalogPath)
{
    FileCatalog catalog(catalogPath);
    catalog.open();
    sqlite3* db = catalog.handle();
    sqlite3_stmt* sizes = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT d.id, d.sz, l.words FROM text_docsize d"
                                 " LEFT JOIN lengths l ON l.chunk = d.id / 4096",
                                 -1, &sizes, nullptr),
              SQLITE_OK);
    int rows = 0;
    while (sqlite3_step(sizes) == SQLITE_ROW) {
        const auto blob = [&](int column) {
            return std::string_view(static_cast<const char*>(sqlite3_column_blob(sizes, column)),
                                    static_cast<size_t>(sqlite3_column_bytes(sizes, column)));
        };
        const std::uint32_t words = RowLengths::fromDocsize(blob(1));
        EXPECT_GT(words, 0u);
        EXPECT_EQ(RowLengths::at(blob(2), sqlite3_column_int64(sizes, 0)), words);
        ++rows;
    }
    sqlite3_finalize(sizes);
    EXPECT_GT(rows, 0);
}

TEST(RelevanceRankTest, BestHitsComeInTheIndexsOwnOrderTiesByLowerId)
{
    TestFolder folder;
    const QString catalog = writeFixture(folder);
    expectLengthsMatchTheIndex(catalog);
    for (const char* phrase : {"ember", "red ember", "ash", "glow"}) {
        SCOPED_TRACE(phrase);
        const std::vector<qint64> expected = bm25Order(catalog, phrase);
        ASSERT_GT(expected.size(), 3u);
        const HitWindow all = StatementProvider(catalog).firstHits(
            phraseStatement(QString::fromUtf8(phrase)), HitOrder::Relevance, 1000);
        EXPECT_EQ(all.count, static_cast<qint64>(expected.size()));
        EXPECT_EQ(all.ids, expected);
        // A short window is the start of the same order, the count still whole.
        const HitWindow three = StatementProvider(catalog).firstHits(
            phraseStatement(QString::fromUtf8(phrase)), HitOrder::Relevance, 3);
        EXPECT_EQ(three.count, all.count);
        EXPECT_EQ(three.ids, std::vector<qint64>(expected.begin(), expected.begin() + 3));
        // Within a folder: the same order, the others left out.
        EXPECT_EQ(firstHits(catalog, QString::fromUtf8(phrase), 1000, QStringLiteral("/docs/b")),
                  bm25Order(catalog, phrase, "/docs/b/"));
        // The rows of a statement come least relevant first.
        QStringList leastFirst =
            names(StatementProvider(catalog).run(phraseStatement(QString::fromUtf8(phrase))));
        std::reverse(leastFirst.begin(), leastFirst.end());
        EXPECT_EQ(leastFirst, names(StatementProvider(catalog).rowsOf(expected)));
    }
    // The fixture has ties, or the test proves less than it claims.
    FileCatalog reading(catalog);
    reading.open();
    EXPECT_FALSE(idsOf(reading.handle(), "SELECT 1 FROM text WHERE text MATCH '\"ember\"'"
                                         " GROUP BY bm25(text, 4.0, 1.0) HAVING count(*) > 1")
                     .empty());
}

// Several phrases in one statement are weighed against each other as the
// index weighs them: a rare one counts more.
TEST(RelevanceRankTest, StatementsOfSeveralPhrasesRankAsTheIndexDoes)
{
    TestFolder folder;
    const QString catalog = writeFixture(folder);
    SqliteDb db;
    db.open(FileCatalog::nativePath(catalog), SQLITE_OPEN_READONLY);
    RelevanceRank::registerFunctions(db);
    for (const char* match : {"ember ash", "ember OR glow", "\"red ember\" OR ash", "ash NOT glow",
                              "ember OR ash OR glow OR file"}) {
        SCOPED_TRACE(match);
        RelevanceRank::Query rank(db);
        SqliteStmt query(db, "SELECT rowid FROM text WHERE text MATCH ?1"
                             " ORDER BY lf_score(text, ?2) DESC, rowid");
        query.bindText(1, match);
        RelevanceRank::bindTo(query, 2, rank);
        std::vector<qint64> ids;
        while (query.step())
            ids.push_back(query.integer(0));
        EXPECT_EQ(ids, idsOf(db.handle(),
                             "SELECT rowid FROM text WHERE text MATCH ?1"
                             " ORDER BY bm25(text, 4.0, 1.0), rowid",
                             match));
        EXPECT_GT(ids.size(), 3u);
    }
}

// Version 4 lacked the lengths, and cut words the old way: it is not
// searched (its words would miss), and the service rebuilds it.
TEST(RelevanceRankTest, VersionFourIsRebuiltNotRanked)
{
    TestFolder folder;
    const QString catalog = writeFixture(folder);
    {
        FileCatalog older(catalog);
        older.open();
        exec(older.handle(), "DROP TABLE lengths; PRAGMA user_version = 4");
    }
    EXPECT_THROW(firstHits(catalog, QStringLiteral("ember"), 1000), StatementError);
    FileCatalog rebuilt(catalog);
    rebuilt.open();
    EXPECT_TRUE(rebuilt.wasRebuilt());
    EXPECT_EQ(rebuilt.stats().files, 0);
}

// Whatever the lengths table holds, a search answers: a count it cannot read
// is asked of the index, a wrong one only moves a hit in the order.
TEST(RelevanceRankTest, DamagedLengthsFallBackToTheIndexNotACrash)
{
    const struct
    {
        const char* name;
        const char* damage;
        bool sameOrder;
    } cases[] = {
        {"chunk cut short", "UPDATE lengths SET words = substr(words, 1, 100)", true},
        {"chunk too long", "UPDATE lengths SET words = words || x'00'", true},
        {"text instead of a blob", "UPDATE lengths SET words = 'seven'", true},
        {"table gone", "DROP TABLE lengths", true},
        {"table of another shape", "DROP TABLE lengths; CREATE TABLE lengths(chunk INTEGER)", true},
        {"no chunk for the rows", "UPDATE lengths SET chunk = chunk + 1000", true},
        {"counts of noise", "UPDATE lengths SET words = randomblob(16384)", false},
        {"every count the largest",
         "UPDATE lengths SET words = (WITH RECURSIVE n(i, b) AS (SELECT 1, x'ffffffff' UNION ALL"
         " SELECT i + 1, b || b FROM n WHERE i < 13) SELECT b FROM n WHERE i = 13)",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        const QString catalog = writeFixture(folder);
        const std::vector<qint64> expected = bm25Order(catalog, "ember");
        {
            FileCatalog damaged(catalog);
            damaged.open();
            exec(damaged.handle(), c.damage);
        }
        const HitWindow window = StatementProvider(catalog).firstHits(
            phraseStatement(QStringLiteral("ember")), HitOrder::Relevance, 1000);
        EXPECT_EQ(window.count, static_cast<qint64>(expected.size()));
        if (c.sameOrder) {
            EXPECT_EQ(window.ids, expected);
        } else {
            std::vector<qint64> sorted = window.ids;
            std::vector<qint64> sortedExpected = expected;
            std::sort(sorted.begin(), sorted.end());
            std::sort(sortedExpected.begin(), sortedExpected.end());
            EXPECT_EQ(sorted, sortedExpected);
        }
        EXPECT_EQ(
            StatementProvider(catalog).run(phraseStatement(QStringLiteral("ember"))).rows.size(),
            expected.size());
    }
}

// A damaged chunk the writer meets is made whole: the rows it writes are right
// again, the others fall back to the index until they are written anew.
TEST(RelevanceRankTest, WriterMendsADamagedChunk)
{
    TestFolder folder;
    const QString catalog = writeFixture(folder);
    {
        FileCatalog writing(catalog);
        writing.open();
        exec(writing.handle(), "UPDATE lengths SET words = x'0102'");
        writing.put("/docs/a/new.txt", "new.txt", FileStamp{1, 1, 1, 1}, "ember in a new file");
    }
    EXPECT_EQ(firstHits(catalog, QStringLiteral("ember"), 1000), bm25Order(catalog, "ember"));
}

TEST(RowLengthsTest, ReadsTheIndexsSizeRecordsAndRefusesBrokenChunks)
{
    const struct
    {
        std::string record;
        std::uint32_t words;
    } records[] = {
        {"", 0},
        {std::string("\x03\x05", 2), 8},
        {std::string("\x81\x00\x7f", 3), 128 + 127},
        // A varint running off the end counts what it read.
        {std::string("\x02\x81", 2), 3},
        // Nine bytes: the last one whole; then capped at the largest count.
        {std::string(8, '\xff') + '\xff', 0xffffffffu},
        {std::string(9, '\xff') + std::string(9, '\xff'), 0xffffffffu},
    };
    for (const auto& r : records)
        EXPECT_EQ(RowLengths::fromDocsize(r.record), r.words) << testing::PrintToString(r.record);

    std::string chunk;
    RowLengths::set(chunk, 4096 + 5, 70000);
    ASSERT_EQ(chunk.size(), RowLengths::kChunkBytes);
    EXPECT_EQ(RowLengths::at(chunk, 5), 70000u);
    EXPECT_EQ(RowLengths::at(chunk, 6), 0u);
    EXPECT_EQ(RowLengths::at(chunk, -1), 0u);
    EXPECT_EQ(RowLengths::at(chunk.substr(1), 5), 0u);
    std::string shortChunk = "xyz";
    RowLengths::set(shortChunk, 2, 9);
    EXPECT_EQ(RowLengths::at(shortChunk, 2), 9u);
    EXPECT_EQ(RowLengths::at(shortChunk, 1), 0u);
}

} // namespace
