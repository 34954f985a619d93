#include "indexer/SortedHits.h"

#include "indexer/FileCatalog.h"
#include "indexer/StatementProvider.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace IndexerTest;

namespace {

// Sizes and dates repeat, and so do scores, so that equal keys are many and
// their order by relevance and id is tested; "lamp" is in nine files of ten,
// "moth" in one of twenty, "wick" in two folders out of three.
QString writeFixture(TestFolder& folder)
{
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    FileCatalog catalog(path);
    catalog.open();
    catalog.begin();
    for (int i = 0; i < 300; ++i) {
        std::string text = "oil glass";
        for (int n = 0; n < i % 4; ++n)
            text += " lamp";
        if (i % 10 == 0)
            text = "oil glass";
        if (i % 20 == 3)
            text += " moth";
        if (i % 3 != 2)
            text += " wick";
        const std::string name = "f" + std::to_string(i) + ".txt";
        catalog.put("/home/" + std::string(1, char('a' + i % 3)) + '/' + name, name,
                    FileStamp{(i % 7) * 10, (i * 37) % 50, 1, i}, text);
    }
    catalog.commit();
    // Changed and removed files leave their ids out of order and with gaps.
    catalog.put("/home/a/f0.txt", "f0.txt", FileStamp{0, 49, 1, 0}, "lamp lamp lamp");
    catalog.remove(catalog.find("/home/b/f4.txt")->id);
    return path;
}

// The order as SQL sorts it over every hit: the key, then the index's own
// relevance (bm25, best first), then the lower id.
std::vector<qint64> sortedBySql(const QString& catalogPath, const std::string& match,
                                const char* key, const std::string& folder = {})
{
    SqliteDb db;
    db.open(FileCatalog::nativePath(catalogPath), SQLITE_OPEN_READONLY);
    SqliteStmt query(db, ("SELECT f.id FROM text JOIN files f ON f.id = text.rowid"
                          " WHERE text MATCH ?1 AND substr(f.path, 1, " +
                          std::to_string(folder.size()) + ") = CAST(?2 AS BLOB) ORDER BY f." + key +
                          ", bm25(text, 4.0, 1.0), f.id")
                             .c_str());
    query.bindText(1, match).bindText(2, folder);
    std::vector<qint64> ids;
    while (query.step())
        ids.push_back(query.integer(0));
    return ids;
}

// Sorted by size or date, a window from the start or the end is that part of
// the order SQL gives, whether it is found by walking the files' order (many
// hits, a short window) or by sorting the hits; counts stay whole.
TEST(SortedHitsTest, WindowsByDateAndSizeAreTheSortedOrder)
{
    TestFolder folder;
    const QString catalog = writeFixture(folder);
    const StatementProvider provider(catalog);
    struct Case
    {
        const char* phrase;
        const char* folder;
    };
    for (const Case& c : {Case{"lamp", ""}, Case{"wick", ""}, Case{"moth", ""},
                          Case{"oil glass", ""}, Case{"lamp", "/home/b"}}) {
        const std::string inFolder = *c.folder ? std::string(c.folder) + '/' : std::string();
        const QString statement = phraseStatement(QString::fromUtf8(c.phrase),
                                                  *c.folder ? QString::fromUtf8(c.folder) : "\\");
        for (const auto& [order, key] :
             {std::pair{HitOrder::Date, "mtime"}, std::pair{HitOrder::Size, "size"}}) {
            const std::vector<qint64> all =
                sortedBySql(catalog, '"' + std::string(c.phrase) + '"', key, inFolder);
            ASSERT_GT(all.size(), 5u) << c.phrase;
            for (const size_t limit : {size_t{1}, size_t{7}, size_t{40}, size_t{1000}}) {
                SCOPED_TRACE(std::string(c.phrase) + " in '" + c.folder + "' by " + key +
                             ", window " + std::to_string(limit));
                const size_t n = std::min(limit, all.size());
                const HitWindow first = provider.firstHits(statement, order, limit);
                EXPECT_EQ(first.count, static_cast<qint64>(all.size()));
                EXPECT_EQ(first.ids, std::vector<qint64>(all.begin(), all.begin() + n));
                const HitWindow last = provider.lastHits(statement, order, limit);
                EXPECT_EQ(last.count, static_cast<qint64>(all.size()));
                EXPECT_EQ(last.ids, std::vector<qint64>(all.rbegin(), all.rbegin() + n));
            }
        }
    }
    // The common word's short windows come from the walk, the rare one's
    // from the sort: both ways are compared above.
    HitSet lamp(300);
    HitSet moth(300);
    for (long long id = 1; id <= 300; ++id)
        (id % 20 == 4 ? moth : lamp).add(id);
    EXPECT_TRUE(SortedHits::walkPays(lamp, 40));
    EXPECT_FALSE(SortedHits::walkPays(moth, 40));
}

} // namespace
