#include "indexer/IndexPolicy.h"
#include "indexer/LiveWatcher.h"
#include "indexer/PendingChanges.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace IndexerTest;
using namespace std::chrono_literals;

namespace {

using Kind = LiveWatcher::Change::Kind;

// A file written without closing it: each write is reported, not only the close.
TEST(LiveWatcherTest, WritesToAFileKeptOpenAreReported)
{
    TestFolder folder;
    const QString root = folder.filePath(QStringLiteral("tree"));
    writeFile(root + QStringLiteral("/app.log"), "first line\n");
    const IndexPolicy policy({root}, {}, folder.filePath(QStringLiteral("cache")));
    LiveWatcher watcher;
    watcher.watchTree(QFile::encodeName(root).toStdString(), policy);

    QFile log(root + QStringLiteral("/app.log"));
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("second line\n");
    log.flush();
    std::vector<LiveWatcher::Change> changes;
    watcher.wait(2000ms, changes);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().kind, Kind::Changed);
    EXPECT_EQ(changes.front().path, QFile::encodeName(log.fileName()).toStdString());
}

TEST(PendingChangesTest, APathIsDueOnceQuietAndAtTheLatestAfterTheLongestWait)
{
    PendingChanges pending;
    const auto start = PendingChanges::Clock::time_point{} + 1h;
    const auto settle = 500ms;
    const auto due = [&](std::chrono::milliseconds at) {
        std::vector<std::string> paths;
        for (const auto& [path, kind] : pending.takeDue(start + at, false))
            paths.push_back(path);
        return paths;
    };
    // A file written every 200 ms for a while, then left alone.
    for (auto at = 0ms; at <= 2000ms; at += 200ms) {
        pending.add({Kind::Changed, "/t/notes.txt"}, start + at, settle);
        EXPECT_TRUE(due(at + 100ms).empty());
    }
    EXPECT_TRUE(due(2400ms).empty());
    EXPECT_EQ(due(2500ms), std::vector<std::string>{"/t/notes.txt"});
    EXPECT_TRUE(pending.empty());

    // A log written without a pause is still read, at the latest after the longest wait.
    const auto longest =
        std::chrono::duration_cast<std::chrono::milliseconds>(PendingChanges::kLongestWait);
    for (auto at = 0ms; at < longest; at += 100ms)
        pending.add({Kind::Changed, "/t/app.log"}, start + at, settle);
    EXPECT_TRUE(due(longest - 1ms).empty());
    EXPECT_EQ(due(longest), std::vector<std::string>{"/t/app.log"});
}

TEST(PendingChangesTest, KindsCombineAndAFloodTakesEverything)
{
    PendingChanges pending;
    const auto now = PendingChanges::Clock::time_point{} + 1h;
    pending.add({Kind::FolderAdded, "/t/new"}, now, 500ms);
    pending.add({Kind::Changed, "/t/new"}, now, 500ms);
    pending.add({Kind::Changed, "/t/gone"}, now, 500ms);
    pending.add({Kind::Removed, "/t/gone"}, now, 500ms);
    pending.add({Kind::FolderAdded, "/t/moved"}, now, 500ms);
    pending.add({Kind::Removed, "/t/moved"}, now, 500ms);
    EXPECT_TRUE(pending.takeDue(now, false).empty());
    const std::vector<std::pair<std::string, Kind>> expected = {
        {"/t/gone", Kind::Removed}, {"/t/moved", Kind::Removed}, {"/t/new", Kind::FolderAdded}};
    EXPECT_EQ(pending.takeDue(now, true), expected);
    EXPECT_TRUE(pending.empty());
}

} // namespace
