/*
 * Checks how IndexStatus writes and reads its text form, the sentences it gives for display, and
 * StatusPublisher's limit on how often it writes the status file. The publisher test passes
 * explicit time points, so throttling is checked without real waiting.
 */
#include "indexer/IndexStatus.h"

#include "indexer/StatusPublisher.h"
#include "tests/support/TestSupport.h"

#include <QLocale>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(IndexStatusTest, RoundTripsAndReadsBrokenFilesSafely)
{
    IndexStatus status;
    status.state = IndexStatus::State::Indexing;
    status.files = 1234;
    status.catalogBytes = 5 << 20;
    status.done = 100;
    status.waiting = 50;
    status.lastError = QStringLiteral("disk full\nState=paused");
    status.pid = ::getpid();
    // Serialize and then parse must give back every field tested here.
    const auto parsed = IndexStatus::parse(status.serialize());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->state, IndexStatus::State::Indexing);
    EXPECT_EQ(parsed->files, 1234);
    EXPECT_EQ(parsed->done, 100);
    EXPECT_EQ(parsed->waiting, 50);
    // A message cannot add a line of its own.
    EXPECT_EQ(parsed->lastError, QStringLiteral("disk full State=paused"));

    // A record without a State line, or with an unknown state, is rejected entirely.
    EXPECT_FALSE(IndexStatus::parse("Files=3\n"));
    EXPECT_FALSE(IndexStatus::parse("State=dancing\n"));
    // Bad numbers fall back to 0 while the record itself is still accepted.
    const auto hostile = IndexStatus::parse("State=watching\nFiles=-4\nDone=lots\nWaiting=9e99\n");
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->files, 0);
    EXPECT_EQ(hostile->done, 0);
    EXPECT_EQ(hostile->waiting, 0);

    TestFolder folder;
    // A missing file gives an empty optional.
    EXPECT_FALSE(IndexStatus::read(folder.filePath(QStringLiteral("missing"))));
    folder.write(QStringLiteral("ours"), status.serialize());
    EXPECT_EQ(IndexStatus::read(folder.filePath(QStringLiteral("ours")))->state,
              IndexStatus::State::Indexing);
    // Left by a service that was killed: no process has that id.
    status.pid = 0x3fffffff;
    folder.write(QStringLiteral("left"), status.serialize());
    // read() checks the recorded pid, so a dead writer's Indexing becomes Stopped.
    EXPECT_EQ(IndexStatus::read(folder.filePath(QStringLiteral("left")))->state,
              IndexStatus::State::Stopped);
}

TEST(IndexStatusTest, SummaryTellsCountsAndActivity)
{
    // A fixed locale makes the separators predictable: 12345 is shown as "12,345".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    IndexStatus status;
    status.files = 12345;
    // Three MiB is shown as "3.0 MB".
    status.catalogBytes = 3 * 1024 * 1024;
    status.state = IndexStatus::State::Indexing;
    status.done = 1200;
    status.waiting = 300;
    EXPECT_EQ(status.summary(english),
              QStringLiteral("12,345 files, 3.0 MB · Indexing: 1,200 done, 300 waiting"));
    const std::vector<std::pair<IndexStatus::State, QString>> activities = {
        {IndexStatus::State::Watching, "Watching for changes"},
        {IndexStatus::State::Paused, "Paused"},
        {IndexStatus::State::OnBattery, "Paused on battery; saved files are still indexed"},
        {IndexStatus::State::Stopped, "Not running"},
    };
    for (const auto& [state, text] : activities) {
        status.state = state;
        EXPECT_EQ(status.activity(english), text);
    }
    status.state = IndexStatus::State::Error;
    status.lastError = QStringLiteral("database or disk is full");
    EXPECT_EQ(status.activity(english), QStringLiteral("Error: database or disk is full"));
    status.files = 1;
    // A count of one takes the singular "file".
    EXPECT_TRUE(status.summary(english).startsWith(QStringLiteral("1 file, ")));
}

// At most one write per half second; the last change is never lost.
TEST(IndexStatusTest, PublisherWritesAtMostTwiceASecond)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("status"));
    StatusPublisher publisher(path);
    // An arbitrary point one hour after the clock's epoch, so the test never depends on the wall
    // clock.
    const auto start = StatusPublisher::Clock::time_point{} + std::chrono::hours(1);
    const auto readDone = [&] {
        return IndexStatus::read(path)->done;
    };
    IndexStatus status;
    status.pid = ::getpid();
    status.done = 1;
    publisher.publish(status, start);
    // The first publish is written at once.
    EXPECT_EQ(readDone(), 1);
    status.done = 2;
    publisher.publish(status, start + std::chrono::milliseconds(100));
    status.done = 3;
    publisher.publish(status, start + std::chrono::milliseconds(300));
    // Changes within half a second of the last write are held, and only the latest one is kept.
    EXPECT_EQ(readDone(), 1);
    publisher.flush(start + std::chrono::milliseconds(499));
    EXPECT_EQ(readDone(), 1);
    publisher.flush(start + std::chrono::milliseconds(500));
    // The write waits until a full 500 ms has passed: nothing at 499 ms, then 3 at 500 ms, so the
    // 2 was never written.
    EXPECT_EQ(readDone(), 3);
    // Back to what is written: nothing waits any more.
    status.done = 4;
    publisher.publish(status, start + std::chrono::milliseconds(600));
    status.done = 3;
    publisher.publish(status, start + std::chrono::milliseconds(700));
    publisher.flush(start + std::chrono::seconds(2));
    // The held 4 was replaced by 3, which equals what is on disk, so nothing is left to flush.
    EXPECT_EQ(readDone(), 3);
    status.state = IndexStatus::State::Stopped;
    // publishNow writes regardless of the half-second window.
    publisher.publishNow(status);
    EXPECT_EQ(IndexStatus::read(path)->state, IndexStatus::State::Stopped);
}

} // namespace
