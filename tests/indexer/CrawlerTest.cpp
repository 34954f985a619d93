#include "indexer/ExtractionGuard.h"
#include "indexer/FileCatalog.h"
#include "indexer/LiveWatcher.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace IndexerTest;

namespace {

class CrawlerTest : public ::testing::Test
{
protected:
    QString path(const QString& relative) const { return m_root + u'/' + relative; }
    QStringList find(const QString& phrase) const { return search(m_catalog, phrase); }

    TestFolder m_folder;
    QString m_root = m_folder.filePath(QStringLiteral("tree"));
    QString m_catalog = m_folder.filePath(QStringLiteral("cache/catalog.db"));
};

TEST_F(CrawlerTest, LaterPassesReadOnlyWhatChangedAndDropWhatIsGone)
{
    writeFile(path("keep.txt"), "steady words");
    writeFile(path("edit.txt"), "first draft");
    writeFile(path("move.txt"), "travelling text");
    writeFile(path("gone/old.txt"), "soon deleted");
    EXPECT_EQ(indexFolder(m_catalog, m_root).indexed, 4);

    const PassStats unchanged = indexFolder(m_catalog, m_root);
    EXPECT_EQ(unchanged.seen, 4);
    EXPECT_EQ(unchanged.indexed, 0);

    // Same size, new contents, new time: read again.
    writeFile(path("edit.txt"), "final draft");
    struct timeval times[2] = {{100, 0}, {100, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path("edit.txt")).constData(), times), 0);
    ASSERT_TRUE(QFile::rename(path("move.txt"), path("moved.txt")));
    ASSERT_TRUE(QFile::remove(path("gone/old.txt")));
    ASSERT_TRUE(QDir(path("gone")).removeRecursively());

    const PassStats changed = indexFolder(m_catalog, m_root);
    EXPECT_EQ(changed.indexed, 2); // edit.txt and moved.txt
    EXPECT_EQ(changed.removed, 2); // move.txt and gone/old.txt
    EXPECT_EQ(find("final draft"), QStringList({"edit.txt"}));
    EXPECT_TRUE(find("first draft").isEmpty());
    EXPECT_EQ(find("travelling text"), QStringList({"moved.txt"}));
    EXPECT_TRUE(find("soon deleted").isEmpty());
    EXPECT_EQ(find("steady words"), QStringList({"keep.txt"}));
}

// The text a pass keeps is the extracted text (markup gone), and a catalogue
// upgraded from the version without stored text has its files read again.
TEST_F(CrawlerTest, PassKeepsEachFilesTextAndRereadsAnUpgradedCatalogue)
{
    writeFile(path("page.html"), "<html><body><p>Kept <b>words</b></p></body></html>");
    writeFile(path("plain.txt"), "plain words");
    EXPECT_EQ(indexFolder(m_catalog, m_root).indexed, 2);
    const auto textOf = [&](const QString& file) {
        const StatementProvider provider(m_catalog);
        const std::optional<qint64> id = provider.idOfPath(QFile::encodeName(path(file)));
        return id ? provider.textsOf({*id}).front() : std::nullopt;
    };
    ASSERT_TRUE(textOf(QStringLiteral("page.html")).has_value());
    EXPECT_EQ(QString::fromStdString(*textOf(QStringLiteral("page.html"))).simplified(),
              QStringLiteral("Kept words"));

    {
        SqliteDb db;
        db.open(FileCatalog::nativePath(m_catalog), SQLITE_OPEN_READWRITE);
        db.exec("DROP TABLE stored; PRAGMA user_version = 6");
    }
    EXPECT_EQ(indexFolder(m_catalog, m_root).indexed, 2);
    EXPECT_EQ(textOf(QStringLiteral("plain.txt")), "plain words");
    EXPECT_EQ(indexFolder(m_catalog, m_root).indexed, 0);
}

TEST_F(CrawlerTest, OddFilesAreIndexedSafely)
{
    writeFile(path("empty.txt"), "");
    // A name that is not UTF-8 (Latin-1 e acute).
    const QByteArray latinName = QFile::encodeName(m_root) + "/caf\xe9.txt";
    {
        FILE* raw = std::fopen(latinName.constData(), "w");
        ASSERT_NE(raw, nullptr);
        std::fputs("latin named file", raw);
        std::fclose(raw);
    }
    // Deep nesting.
    QString deep = path("d");
    for (int i = 0; i < 60; ++i)
        deep += QStringLiteral("/level");
    writeFile(deep + QStringLiteral("/bottom.txt"), "deep treasure");
    // The catalogue's own folder inside the scope is not read.
    m_catalog = path("cache/catalog.db");

    const PassStats stats = indexFolder(m_catalog, m_root);
    EXPECT_EQ(stats.unreadable, 0);
    EXPECT_EQ(find("empty txt"), QStringList({"empty.txt"}));
    EXPECT_EQ(find("latin named file").size(), 1);
    EXPECT_EQ(find("deep treasure"), QStringList({"bottom.txt"}));
    EXPECT_TRUE(find("catalog db").isEmpty());
    // The temporary folder's clean-up cannot name this file.
    ::unlink(latinName.constData());
}

TEST_F(CrawlerTest, DamagedOrForeignCatalogueIsRebuilt)
{
    writeFile(path("a.txt"), "survives the rebuild");
    indexFolder(m_catalog, m_root);

    const QByteArray garbage(8192, 'x');
    writeFile(m_catalog, garbage);
    {
        FileCatalog catalog(m_catalog);
        catalog.open();
        EXPECT_TRUE(catalog.wasRebuilt());
    }
    indexFolder(m_catalog, m_root);
    EXPECT_EQ(find("survives the rebuild"), QStringList({"a.txt"}));

    // Another schema version: a plain SQLite file that is no catalogue of ours.
    QFile::remove(m_catalog);
    {
        SqliteDb db;
        db.open(FileCatalog::nativePath(m_catalog), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db.exec("CREATE TABLE files(x); PRAGMA user_version = 99");
    }
    FileCatalog catalog(m_catalog);
    catalog.open();
    EXPECT_TRUE(catalog.wasRebuilt());
    EXPECT_EQ(catalog.stats().files, 0);
}

// A full disk mid-batch: the batch is rolled back whole, the catalogue keeps
// what it had, and a later pass with room writes everything.
TEST_F(CrawlerTest, FullDiskRollsTheBatchBackAndALaterPassCompletesIt)
{
    writeFile(path("old.txt"), "already indexed");
    indexFolder(m_catalog, m_root);
    for (int i = 0; i < 40; ++i)
        writeFile(path(QStringLiteral("new%1.txt").arg(i)),
                  "arriving words " + QByteArray::number(i) + " " + QByteArray(3000, 'z'));
    {
        FileCatalog catalog(m_catalog);
        catalog.open();
        // No page beyond those the catalogue has now.
        sqlite3_exec(catalog.handle(), "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
        const IndexPolicy policy({m_root}, {}, m_folder.filePath(QStringLiteral("cache")));
        const TextExtractor extractor;
        Crawler crawler(catalog, policy, extractor, Pacing{});
        try {
            crawler.fullPass();
            ADD_FAILURE() << "the pass did not fail";
        } catch (const SqliteError& error) {
            EXPECT_EQ(error.primaryCode(), SQLITE_FULL) << error.what();
        }
    }
    EXPECT_EQ(find("already indexed"), QStringList({"old.txt"}));
    EXPECT_TRUE(find("arriving words").isEmpty());
    FileCatalog catalog(m_catalog);
    catalog.open();
    EXPECT_EQ(catalog.stats().files, 1);
    catalog.close();

    EXPECT_EQ(indexFolder(m_catalog, m_root).indexed, 40);
    EXPECT_EQ(find("arriving words 7").size(), 1);
    EXPECT_EQ(find("arriving words").size(), 40);
}

TEST_F(CrawlerTest, FileThatTookTheReaderDownIsIndexedByNameOnly)
{
    writeFile(path("poison.pdf"), IndexerTest::makePdf("dangerous content"));
    writeFile(path("fine.txt"), "harmless content");
    const QString marker = m_folder.filePath(QStringLiteral("cache/extracting"));
    const auto native = [&](const char* name) {
        return FileCatalog::nativePath(path(name));
    };
    using Paths = std::vector<std::string>;
    // The service ends while its readers read these files, one a reader, and
    // starts again: what does it blame, what does it read alone?
    const auto endWhileReading = [&](const std::vector<const char*>& names) {
        {
            ExtractionGuard guard(marker);
            for (size_t slot = 0; slot < names.size(); ++slot)
                guard.begin(static_cast<int>(slot), native(names[slot]));
        }
        return ExtractionGuard(marker).takeLeftover();
    };
    // Once may be a kill from outside, and an end on another file in between
    // starts the count anew: the file gets another chance each time.
    for (const char* name : {"poison.pdf", "fine.txt", "poison.pdf"}) {
        const ExtractionGuard::Leftover once = endWhileReading({name});
        EXPECT_EQ(once.blamed, Paths());
        EXPECT_EQ(once.suspects, Paths({native(name)}));
    }
    const ExtractionGuard::Leftover twice = endWhileReading({"poison.pdf"});
    EXPECT_EQ(twice.blamed, Paths({native("poison.pdf")}));
    EXPECT_EQ(twice.suspects, Paths());
    // With several readers every file being read is a suspect, read alone
    // next time; the second end then names the one to blame.
    const ExtractionGuard::Leftover both = endWhileReading({"poison.pdf", "fine.txt"});
    EXPECT_EQ(both.blamed, Paths());
    EXPECT_EQ(both.suspects, Paths({native("fine.txt"), native("poison.pdf")}));
    const ExtractionGuard::Leftover alone = endWhileReading({"poison.pdf"});
    EXPECT_EQ(alone.blamed, Paths({native("poison.pdf")}));

    {
        FileCatalog catalog(m_catalog);
        catalog.open();
        catalog.markNameOnly(alone.blamed.front());
    }
    indexFolder(m_catalog, m_root);
    EXPECT_TRUE(find("dangerous content").isEmpty());
    EXPECT_EQ(find("poison"), QStringList({"poison.pdf"}));
    EXPECT_EQ(find("harmless content"), QStringList({"fine.txt"}));
    // Taken once: the next start does not blame it again.
    ExtractionGuard again(marker);
    EXPECT_EQ(again.takeLeftover().blamed, Paths());
}

// A document whose reading ends its worker process twice costs that worker,
// never the pass: it is found by its name, marked, and not read again.
TEST_F(CrawlerTest, DocumentThatEndsItsWorkerTwiceIsIndexedByNameOnly)
{
    writeFile(path("poison.pdf"), IndexerTest::makePdf("dangerous content"));
    writeFile(path("fine.txt"), "harmless content");
    const QString worker = m_folder.filePath(QStringLiteral("crashing-worker.sh"));
    writeFile(worker, "#!/bin/sh\nkill -SEGV $$\n");
    QFile::setPermissions(worker, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        FileCatalog catalog(m_catalog);
        catalog.open();
        const IndexPolicy policy({m_root}, {}, m_folder.filePath(QStringLiteral("cache")));
        const TextExtractor extractor;
        Pacing pacing;
        pacing.readers = 2;
        Crawler crawler(catalog, policy, extractor, pacing, nullptr,
                        {FileCatalog::nativePath(worker)});
        EXPECT_EQ(crawler.fullPass().seen, 2);
        EXPECT_TRUE(catalog.isNameOnly(FileCatalog::nativePath(path("poison.pdf"))));
    }
    EXPECT_TRUE(find("dangerous content").isEmpty());
    EXPECT_EQ(find("poison"), QStringList({"poison.pdf"}));
    EXPECT_EQ(find("harmless content"), QStringList({"fine.txt"}));
}

TEST(ReadThrottleTest, WhatWasReadIsWaitedOffAtTheProfilesRate)
{
    using namespace std::chrono_literals;
    Pacing idle;
    idle.maxBytesPerSecond = 410 * 1024;
    idle.sleepPerFile = 3ms;
    ReadThrottle throttle(idle);
    const auto start = ReadThrottle::Clock::time_point{} + 1h;
    EXPECT_EQ(throttle.wait(start), 0ms);
    // A huge video read 4 KiB deep costs 4 KiB: about 10 ms, and the pause per file.
    throttle.charge(4096, start);
    EXPECT_NEAR(std::chrono::duration<double>(throttle.wait(start)).count(), 0.0128, 0.0005);
    // Debts add up; time pays them off.
    throttle.charge(410 * 1024 * 10, start);
    EXPECT_NEAR(std::chrono::duration<double>(throttle.wait(start + 4s)).count(), 6.016, 0.001);
    EXPECT_EQ(throttle.wait(start + 11s), 0ms);
    // Idle time is not saved up for a later burst.
    throttle.charge(410 * 1024, start + 100s);
    EXPECT_NEAR(std::chrono::duration<double>(throttle.wait(start + 100s)).count(), 1.003, 0.001);

    ReadThrottle unlimited{Pacing{}};
    unlimited.charge(1LL << 40, start);
    EXPECT_EQ(unlimited.wait(start), 0ms);
}

// A disk mounted inside the scope (a network share, a USB stick) is not crawled
// or watched unless it is listed itself.
TEST_F(CrawlerTest, OtherFileSystemsAreEnteredOnlyWhenListed)
{
    writeFile(path("home.txt"), "local words");
    const QString mounted = path("media/stick");
    QDir().mkpath(mounted);
    const QByteArray mountPoint = QFile::encodeName(mounted);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting needs root";
    struct Unmount
    {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    writeFile(mounted + QStringLiteral("/away.txt"), "mounted words");
    QDir().mkpath(mounted + QStringLiteral("/deeper"));

    const QString cache = m_folder.filePath(QStringLiteral("cache"));
    const auto pass = [&](const QStringList& folders) {
        FileCatalog catalog(m_catalog);
        catalog.open();
        const IndexPolicy policy(folders, {}, cache);
        const TextExtractor extractor;
        Crawler(catalog, policy, extractor, Pacing{}).fullPass();
        LiveWatcher watcher;
        for (const std::string& root : policy.roots())
            watcher.watchTree(root, policy);
        return watcher.watchCount();
    };
    // tree, media (the mount point itself belongs to the stick).
    EXPECT_EQ(pass({m_root}), 2u);
    EXPECT_EQ(find("local words"), QStringList({"home.txt"}));
    EXPECT_TRUE(find("mounted words").isEmpty());
    EXPECT_EQ(pass({m_root, mounted}), 4u);
    EXPECT_EQ(find("mounted words"), QStringList({"away.txt"}));
    EXPECT_EQ(find("local words"), QStringList({"home.txt"}));
}

} // namespace
