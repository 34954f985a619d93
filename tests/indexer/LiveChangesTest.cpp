/*
 * Tests the path from a file system change to a pending re-read. LiveWatcher reports changes under
 * a watched tree; PendingChanges holds each path until it has been quiet for the settle time, or
 * has waited PendingChanges::kLongestWait since it was first added, and merges the kinds reported
 * for one path. PendingRules::from turns two values of the parameter file into those rules, within
 * bounds. The PendingChanges tests pass explicit time points instead of reading a clock, so their
 * timings are exact to the millisecond.
 */
#include "indexer/IndexParameters.h"
#include "indexer/IndexPolicy.h"
#include "indexer/LiveWatcher.h"
#include "indexer/PendingChanges.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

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
    // No exclusions, so the log is watched like any other file.
    const IndexPolicy policy({root}, {}, folder.filePath(QStringLiteral("cache")));
    LiveWatcher watcher;
    // The watcher takes the tree as encoded bytes, and its reports carry paths in the same form.
    watcher.watchTree(QFile::encodeName(root).toStdString(), policy);

    QFile log(root + QStringLiteral("/app.log"));
    ASSERT_TRUE(log.open(QIODevice::Append));
    log.write("second line\n");
    // Flushing puts the bytes in the file while it stays open, so a report can only come from the
    // write, not from a close.
    log.flush();
    std::vector<LiveWatcher::Change> changes;
    // Waits up to two seconds and fills changes with what was reported.
    watcher.wait(2000ms, changes);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.front().kind, Kind::Changed);
    // The reported path is the encoded form of the file's own name.
    EXPECT_EQ(changes.front().path, QFile::encodeName(log.fileName()).toStdString());
}

TEST(PendingChangesTest, APathIsDueOnceQuietAndAtTheLatestAfterTheLongestWait)
{
    PendingChanges pending;
    // The rules settle after 500 ms of quiet and flood at 100 waiting paths.
    pending.setRules({500ms, 100});
    // A fixed time point; every event and check below is an offset from it.
    const auto start = PendingChanges::Clock::time_point{} + 1h;
    const auto due = [&](std::chrono::milliseconds at) {
        std::vector<std::string> paths;
        for (const auto& [path, kind] : pending.takeDue(start + at))
            paths.push_back(path);
        return paths;
    };
    // A file written every 200 ms for a while, then left alone.
    for (auto at = 0ms; at <= 2000ms; at += 200ms) {
        pending.add({Kind::Changed, "/t/notes.txt"}, start + at);
        EXPECT_TRUE(due(at + 100ms).empty());
    }
    // The last write was at 2000 ms: at 2400 ms only 400 ms of quiet have passed, and at 2500 ms
    // the 500 ms are complete, so a path is due when its quiet equals the settle time.
    EXPECT_TRUE(due(2400ms).empty());
    EXPECT_EQ(due(2500ms), std::vector<std::string>{"/t/notes.txt"});
    // Taking a due path removes it.
    EXPECT_TRUE(pending.empty());

    // A log written without a pause is still read, at the latest after the longest wait.
    const auto longest =
        std::chrono::duration_cast<std::chrono::milliseconds>(PendingChanges::kLongestWait);
    // Writes every 100 ms never leave 500 ms of quiet, yet the path becomes due exactly
    // kLongestWait after the first write, not after the last one.
    for (auto at = 0ms; at < longest; at += 100ms)
        pending.add({Kind::Changed, "/t/app.log"}, start + at);
    EXPECT_TRUE(due(longest - 1ms).empty());
    EXPECT_EQ(due(longest), std::vector<std::string>{"/t/app.log"});
}

TEST(PendingChangesTest, KindsCombineAndAFloodTakesEverythingAtOnce)
{
    PendingChanges pending;
    // The rules flood at four waiting paths.
    pending.setRules({500ms, 4});
    const auto now = PendingChanges::Clock::time_point{} + 1h;
    // Kinds for one path merge: FolderAdded then Changed stays FolderAdded, Changed then Removed
    // becomes Removed, and FolderAdded then Removed becomes Removed, as the expected list below
    // shows.
    pending.add({Kind::FolderAdded, "/t/new"}, now);
    pending.add({Kind::Changed, "/t/new"}, now);
    pending.add({Kind::Changed, "/t/gone"}, now);
    pending.add({Kind::Removed, "/t/gone"}, now);
    pending.add({Kind::FolderAdded, "/t/moved"}, now);
    pending.add({Kind::Removed, "/t/moved"}, now);
    // Three paths wait, one short of a flood: none is due before its delay.
    EXPECT_FALSE(pending.flooded());
    EXPECT_TRUE(pending.takeDue(now + 499ms).empty());

    // The fourth distinct path reaches floodAt.
    pending.add({Kind::Changed, "/t/fourth"}, now);
    EXPECT_TRUE(pending.flooded());
    const std::vector<std::pair<std::string, Kind>> expected = {{"/t/fourth", Kind::Changed},
                                                                {"/t/gone", Kind::Removed},
                                                                {"/t/moved", Kind::Removed},
                                                                {"/t/new", Kind::FolderAdded}};
    // Once flooded, every waiting path is taken at the same instant, without its settle time, in
    // path order.
    EXPECT_EQ(pending.takeDue(now), expected);
    EXPECT_TRUE(pending.empty());
}

TEST(PendingChangesTest, RulesComeFromTheParameterFileWithinTheirBounds)
{
    // One parameter setting: the delay in tenths of a second, the threshold, and the settle time
    // and flood size these must give.
    struct Case
    {
        std::uint32_t delayTenths;
        std::uint32_t threshold;
        std::chrono::milliseconds settle;
        std::size_t floodAt;
    };
    // 5 tenths give 500 ms; 600 tenths give 60 s; a delay of 4000000000 tenths still gives 60 s,
    // the upper bound.
    const Case cases[] = {
        {5, 100, 500ms, 100}, // tenths of a second
        {0, 0, 0ms, 1},       // no delay; a threshold of none floods on the first path
        {600, 7, 60s, 7},     // a minute at the most
        {4000000000u, 3, 60s, 3},
    };
    // IndexParameters::values is indexed by the position of each name in IndexParameters::kNames,
    // so the position is found by comparing the names.
    const auto indexOf = [](const char* name) {
        const auto& names = IndexParameters::kNames;
        return std::find_if(names.begin(), names.end(),
                            [&](const char* each) { return std::string(each) == name; }) -
               names.begin();
    };
    for (const Case& c : cases) {
        IndexParameters parameters;
        parameters.values[indexOf("FilterDelayInterval")] = c.delayTenths;
        parameters.values[indexOf("FilterRemainingThreshold")] = c.threshold;
        const PendingRules rules = PendingRules::from(parameters);
        // On failure the streamed value shows which input case broke.
        EXPECT_EQ(rules.settle, c.settle) << c.delayTenths;
        EXPECT_EQ(rules.floodAt, c.floodAt) << c.threshold;
    }
}

} // namespace
