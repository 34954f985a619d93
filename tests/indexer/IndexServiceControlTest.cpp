/*
 * Runs IndexService on a thread of the test process, with every path in a temporary folder and a
 * simulated power source, and steers it the way a user would. SetUp writes the parameter file
 * before start() launches the service. Tests then rewrite that file or flip the battery flag, and
 * poll the status file and the catalogue until the expected state or search result appears. The
 * service thread and the test share m_stop and m_power.battery, and TearDown sets the stop flag
 * and joins the thread before any member is destroyed.
 */
#include "indexer/IndexParameters.h"
#include "indexer/IndexService.h"
#include "indexer/IndexStatus.h"
#include "platform/PowerSource.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace IndexerTest;

namespace {

// The flag is atomic because the service thread reads it through onBattery() while the test thread
// flips it.
class SimulatedPower : public PowerSource
{
public:
    bool onBattery() const override { return battery; }
    std::atomic<bool> battery{false};
};

// The service on a thread of this process, with a simulated power supply,
// paused and resumed through its parameter file as the sidebar does it.
class IndexServiceControlTest : public ::testing::Test
{
protected:
    // The only [ContentIndex] entries are the ones a test writes itself, so a test that never
    // calls writeParameters again runs with an empty section.
    void SetUp() override
    {
        m_options.catalogPath = m_folder.filePath(QStringLiteral("cache/catalog.db"));
        m_options.parameterPath = m_folder.filePath(QStringLiteral("config/ContentIndex.ini"));
        m_options.markerPath = m_folder.filePath(QStringLiteral("cache/extracting"));
        m_options.statusPath = m_folder.filePath(QStringLiteral("lanternfly-index.status"));
        m_options.power = &m_power;
        writeParameters("");
    }
    // Joinable is checked because a test may never have started the service. A test may also have
    // joined it already and not restarted it.
    void TearDown() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // The text is placed directly before "[Catalog]", so each entry must end in a newline. For
    // example, "ScanBackoff=20\n" gives
    // "[ContentIndex]\nScanBackoff=20\n[Catalog]\nFolders=<root>\nExclude=\n".
    void writeParameters(const QByteArray& contentIndex)
    {
        writeFile(m_options.parameterPath, "[ContentIndex]\n" + contentIndex +
                                               "[Catalog]\nFolders=" + QFile::encodeName(m_root) +
                                               "\nExclude=\n");
    }
    // The previous thread must have been joined first, because assigning to a joinable std::thread
    // calls std::terminate.
    void start()
    {
        m_thread = std::thread([this] {
            IndexService service(m_options, m_stop);
            service.run();
        });
    }
    // Load, edit, then save, so each test names only the field it changes. The ASSERT_TRUE ends
    // only this helper on failure, not the calling test.
    void change(const std::function<void(IndexParameters&)>& edit)
    {
        IndexParameters parameters = IndexParameters::load(m_options.parameterPath);
        edit(parameters);
        ASSERT_TRUE(IndexParameters::saveCatalog(m_options.parameterPath, parameters));
    }
    // A missing or unparsable file gives a default IndexStatus rather than an error, so pollers
    // simply keep waiting.
    IndexStatus status() const
    {
        return IndexStatus::read(m_options.statusPath).value_or(IndexStatus{});
    }
    // On timeout this records a non-fatal failure with the last status seen and returns false, so
    // the caller's ASSERT_TRUE decides whether the test stops.
    bool reaches(IndexStatus::State state)
    {
        if (waitUntil([&] { return status().state == state; }, std::chrono::seconds(15)))
            return true;
        ADD_FAILURE() << "status stayed " << status().serialize().toStdString();
        return false;
    }
    QStringList found(const QString& phrase) const { return search(m_options.catalogPath, phrase); }
    // names keeps the last successful search, so the failure message shows what was actually
    // found.
    bool eventually(const QString& phrase, const QStringList& expected)
    {
        QStringList names;
        const auto matches = [&] {
            try {
                names = found(phrase);
            } catch (const StatementError&) {
                // Not created yet.
            }
            return names == expected;
        };
        if (waitUntil(matches, std::chrono::seconds(15)))
            return true;
        ADD_FAILURE() << phrase.toStdString() << " found " << names.join(u',').toStdString();
        return false;
    }

    TestFolder m_folder;
    // m_root is initialised after m_folder because it is declared after it, which lets it use the
    // folder's path.
    QString m_root = m_folder.filePath(QStringLiteral("tree"));
    SimulatedPower m_power;
    IndexService::Options m_options;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Paused, the catalogue still answers and nothing new comes in; resumed, what
// changed meanwhile is found. Kept in the file, so a restart stays paused.
TEST_F(IndexServiceControlTest, PauseHoldsPassesAndLiveUpdatesUntilResumed)
{
    writeFile(m_root + QStringLiteral("/a.txt"), "alpha words");
    start();
    ASSERT_TRUE(eventually(QStringLiteral("alpha words"), {"a.txt"}));
    ASSERT_TRUE(reaches(IndexStatus::State::Watching));
    EXPECT_EQ(status().files, 1);

    // The pause travels only through the parameter file, which the service must notice on its own.
    change([](IndexParameters& parameters) { parameters.paused = true; });
    ASSERT_TRUE(reaches(IndexStatus::State::Paused));
    writeFile(m_root + QStringLiteral("/b.txt"), "beta words");
    QFile::remove(m_root + QStringLiteral("/a.txt"));
    // Long enough for a live update to have come through (it takes well under a second).
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // While paused, neither the new file nor the removal of a.txt reaches the catalogue.
    EXPECT_TRUE(found(QStringLiteral("beta words")).isEmpty());
    EXPECT_EQ(found(QStringLiteral("alpha words")), QStringList{"a.txt"});

    m_stop = true;
    m_thread.join();
    EXPECT_EQ(status().state, IndexStatus::State::Stopped);
    // The stop flag must be cleared before the restart, because the new service is given the same
    // flag.
    m_stop = false;
    start();
    // The service comes back paused because the pause was stored in the file and not held in
    // memory.
    ASSERT_TRUE(reaches(IndexStatus::State::Paused));
    EXPECT_EQ(found(QStringLiteral("alpha words")), QStringList{"a.txt"});

    // Resuming applies both changes made while paused.
    change([](IndexParameters& parameters) { parameters.paused = false; });
    EXPECT_TRUE(eventually(QStringLiteral("beta words"), {"b.txt"}));
    EXPECT_TRUE(eventually(QStringLiteral("alpha words"), {}));
    EXPECT_TRUE(reaches(IndexStatus::State::Watching));
}

// On battery no pass runs, yet a file the user saves is indexed; on mains the
// pass catches up. PauseOnBattery=0 lets passes run on battery.
TEST_F(IndexServiceControlTest, BatteryHoldsPassesButNotSavedFiles)
{
    writeFile(m_root + QStringLiteral("/old.txt"), "old words");
    // Battery is set before the start, so the first pass is held from the outset.
    m_power.battery = true;
    start();
    ASSERT_TRUE(reaches(IndexStatus::State::OnBattery));
    writeFile(m_root + QStringLiteral("/saved.txt"), "saved on battery");
    EXPECT_TRUE(eventually(QStringLiteral("saved on battery"), {"saved.txt"}));
    // old.txt existed before the start, so only a pass could index it.
    EXPECT_TRUE(found(QStringLiteral("old words")).isEmpty());

    m_power.battery = false;
    EXPECT_TRUE(eventually(QStringLiteral("old words"), {"old.txt"}));
    EXPECT_TRUE(reaches(IndexStatus::State::Watching));

    // With PauseOnBattery off, being on battery no longer holds the service, so the state stays
    // Watching.
    change([](IndexParameters& parameters) { parameters.pauseOnBattery = false; });
    m_power.battery = true;
    writeFile(m_root + QStringLiteral("/later.txt"), "later words");
    EXPECT_TRUE(eventually(QStringLiteral("later words"), {"later.txt"}));
    EXPECT_EQ(status().state, IndexStatus::State::Watching);
}

// A pass slowed down by ScanBackoff: the status shows it with its counts,
// a pause stops it where it is, and resuming finishes it.
TEST_F(IndexServiceControlTest, StatusFollowsALongPassThroughAPause)
{
    constexpr int kFiles = 300;
    // Spreads the files over six folders (i / 50 gives 0 to 5); for example, i = 137 lands in
    // d2/f137.txt.
    writeParameters("ScanBackoff=20\n");
    for (int i = 0; i < kFiles; ++i)
        writeFile(m_root + QStringLiteral("/d%1/f%2.txt").arg(i / 50).arg(i),
                  "common word " + QByteArray::number(i));
    start();
    // More than ten done proves the pass is still in progress but has already committed work.
    ASSERT_TRUE(waitUntil(
        [&] {
            const IndexStatus now = status();
            return now.state == IndexStatus::State::Indexing && now.done > 10 && now.files > 10;
        },
        std::chrono::seconds(15)))
        << status().serialize().toStdString();
    const IndexStatus during = status();
    EXPECT_LT(during.done, kFiles);
    // The pid is this process's own, since the service runs on a thread here.
    EXPECT_EQ(during.pid, ::getpid());
    EXPECT_GT(during.catalogBytes, 0);

    change([](IndexParameters& parameters) { parameters.paused = true; });
    ASSERT_TRUE(reaches(IndexStatus::State::Paused));
    const qsizetype atPause = found(QStringLiteral("common word")).size();
    EXPECT_LT(atPause, kFiles);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The count stays frozen during the pause, so the pass has stopped where it was.
    EXPECT_EQ(found(QStringLiteral("common word")).size(), atPause);

    change([](IndexParameters& parameters) { parameters.paused = false; });
    // Resuming returns to Indexing to finish the same pass before settling in Watching.
    ASSERT_TRUE(reaches(IndexStatus::State::Indexing));
    ASSERT_TRUE(reaches(IndexStatus::State::Watching));
    EXPECT_EQ(found(QStringLiteral("common word")).size(), kFiles);
    EXPECT_TRUE(waitUntil([&] { return status().files == kFiles; }));
    EXPECT_EQ(status().waiting, 0);
}

} // namespace
