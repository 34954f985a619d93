#include "indexer/IndexCommand.h"
#include "indexer/IndexParameters.h"
#include "indexer/IndexService.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/inotify.h>
#include <thread>

using namespace IndexerTest;

namespace {

// The service's log lines, from whatever thread wrote them.
class LogCapture
{
public:
    LogCapture()
    {
        s_instance = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_instance = nullptr;
    }
    int count(const QString& part) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_lines.filter(part).size());
    }
    bool waitFor(const QString& part) const
    {
        return waitUntil([&] { return count(part) > 0; }, std::chrono::seconds(15));
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(s_instance->m_mutex);
        s_instance->m_lines.append(message);
    }
    static inline LogCapture* s_instance = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// An IndexService on a thread of this process, over a tree in the test's folder.
class IndexServiceRecoveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_options.catalogPath = m_folder.filePath(QStringLiteral("cache/catalog.db"));
        m_options.parameterPath = m_folder.filePath(QStringLiteral("config/ContentIndex.ini"));
        m_options.markerPath = m_folder.filePath(QStringLiteral("cache/extracting"));
        writeFile(m_options.parameterPath,
                  "[Catalog]\nFolders=" + QFile::encodeName(m_root) + "\nExclude=\n");
    }
    void TearDown() override
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    void start()
    {
        m_thread = std::thread([this] {
            IndexService service(m_options, m_stop);
            m_exitCode = service.run();
        });
    }
    bool eventually(const QString& phrase, const QStringList& expected)
    {
        QStringList found;
        const auto matches = [&] {
            try {
                found = search(m_options.catalogPath, phrase);
            } catch (const StatementError&) {
                // Missing or damaged for now.
            }
            return found == expected;
        };
        if (waitUntil(matches, std::chrono::seconds(15)))
            return true;
        ADD_FAILURE() << phrase.toStdString() << " found " << found.join(u',').toStdString();
        return false;
    }

    LogCapture m_log;
    TestFolder m_folder;
    QString m_root = m_folder.filePath(QStringLiteral("tree"));
    IndexService::Options m_options;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_exitCode{-1};
    std::thread m_thread;
};

// The per-user watch limit runs out after the first folder: the others are
// found by periodic passes instead, and the limit is logged once.
TEST_F(IndexServiceRecoveryTest, FoldersBeyondTheWatchLimitAreRescanned)
{
    writeFile(m_root + QStringLiteral("/top.txt"), "top words");
    writeFile(m_root + QStringLiteral("/a/one.txt"), "first words");
    QDir().mkpath(m_root + QStringLiteral("/b"));
    std::atomic<int> watches{0};
    m_options.rescanInterval = std::chrono::milliseconds(100);
    m_options.addWatch = [&watches](int fd, const char* path, std::uint32_t mask) {
        if (watches++ >= 1) {
            errno = ENOSPC;
            return -1;
        }
        return ::inotify_add_watch(fd, path, mask);
    };
    start();
    ASSERT_TRUE(eventually(QStringLiteral("first words"), {"one.txt"}));

    writeFile(m_root + QStringLiteral("/b/two.txt"), "unwatched words");
    writeFile(m_root + QStringLiteral("/live.txt"), "watched words");
    EXPECT_TRUE(eventually(QStringLiteral("watched words"), {"live.txt"}));
    EXPECT_TRUE(eventually(QStringLiteral("unwatched words"), {"two.txt"}));
    ASSERT_TRUE(QFile::remove(m_root + QStringLiteral("/a/one.txt")));
    EXPECT_TRUE(eventually(QStringLiteral("first words"), {}));
    // The pass that found the removal logs its end after committing it.
    EXPECT_TRUE(waitUntil([&] { return m_log.count(QStringLiteral("pass done")) >= 3; },
                          std::chrono::seconds(15)))
        << m_log.count(QStringLiteral("pass done")) << " passes done";
    EXPECT_EQ(m_log.count(QStringLiteral("watch limit")), 1);
}

// Overwritten in place (same inode), the catalogue is rebuilt and filled again.
TEST_F(IndexServiceRecoveryTest, CatalogueOverwrittenUnderTheServiceIsRebuilt)
{
    writeFile(m_root + QStringLiteral("/keep.txt"), "kept words");
    start();
    ASSERT_TRUE(eventually(QStringLiteral("kept words"), {"keep.txt"}));
    // Garbage over every page, in the file and in its write-ahead log.
    for (const char* suffix : {"", "-wal"}) {
        QFile file(m_options.catalogPath + QLatin1String(suffix));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(file.size(), 'x'));
    }
    EXPECT_TRUE(m_log.waitFor(QStringLiteral("the catalogue was damaged")));
    EXPECT_TRUE(eventually(QStringLiteral("kept words"), {"keep.txt"}));
}

// Idle, then Normal: an unprivileged process may lower its own priority but
// never raise it again, so the service ends for its supervisor to start it anew.
TEST_F(IndexServiceRecoveryTest, ProfileAskingForAHigherPriorityEndsTheServiceToBeStartedAnew)
{
    writeFile(m_root + QStringLiteral("/a.txt"), "service words");
    ASSERT_TRUE(IndexParameters::applyProfile(m_options.parameterPath, 3));
    std::mutex mutex;
    std::vector<int> asked;
    int niceness = 0;
    m_options.setNiceness = [&](int wanted) {
        std::lock_guard lock(mutex);
        asked.push_back(wanted);
        if (wanted < niceness) {
            errno = EACCES;
            return false;
        }
        niceness = wanted;
        return true;
    };
    start();
    ASSERT_TRUE(eventually(QStringLiteral("service words"), {"a.txt"}));
    QThread::msleep(20); // a modification time of its own for the parameter file
    ASSERT_TRUE(IndexParameters::applyProfile(m_options.parameterPath, 1));
    waitUntil([&] { return m_exitCode != -1; }, std::chrono::seconds(15));
    EXPECT_EQ(m_exitCode, IndexCommand::RestartForPriority);
    EXPECT_EQ(m_log.count(QStringLiteral("cannot set niceness 10")), 1);
    std::lock_guard lock(mutex);
    EXPECT_EQ(asked, std::vector<int>({19, 10}));
}

} // namespace
