/*
 * Tests InstanceLock, whose tryAcquire() reports whether this process now holds the lock file,
 * another holder has it, or the path cannot be used. Contention is checked from a forked child
 * that builds its own lock. Other checks steer defaultPath() through the environment. They also
 * plant symbolic links, a folder everyone may write to, and a folder of another owner, and each of
 * these must give Unavailable.
 */
#include "platform/InstanceLock.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// flock() locks belong to the open file, so a second process is the real test.
int tryInChild(const QString& path)
{
    // The child builds its own lock and reports its Result as its exit status. _exit skips atexit
    // handlers and static destructors, so the child never runs the test framework's shutdown. Only
    // the low 8 bits of an exit status survive, so every Result value must fit in 0 to 255.
    const pid_t child = ::fork();
    if (child == 0) {
        InstanceLock lock(path);
        ::_exit(static_cast<int>(lock.tryAcquire()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WEXITSTATUS(status);
}

TEST(InstanceLockTest, OneHolderAtATimeAndReleasedWithTheHolder)
{
    TestFolder folder;
    const QString path = folder.filePath("LFDesktop.lock");
    {
        // While first is alive the lock is held by this process.
        InstanceLock first(path);
        ASSERT_EQ(first.tryAcquire(), InstanceLock::Result::Acquired);
        // The child opens the same file separately and must find it taken.
        EXPECT_EQ(tryInChild(path), static_cast<int>(InstanceLock::Result::HeldElsewhere));
    }
    // Leaving the scope destroyed first, which must release the lock, so a new child now acquires
    // it.
    EXPECT_EQ(tryInChild(path), static_cast<int>(InstanceLock::Result::Acquired));
    // Missing parent folders are not created: a path two levels under a folder that does not exist
    // gives Unavailable.
    InstanceLock unusable(folder.filePath("missing/deeper/LFDesktop.lock"));
    EXPECT_EQ(unusable.tryAcquire(), InstanceLock::Result::Unavailable);
}

// Points TMPDIR at a folder and drops XDG_RUNTIME_DIR for one test.
class NoRuntimeDir
{
public:
    // Both variables are saved before being changed, and the destructor puts them back, so later
    // tests see the environment they started with.
    explicit NoRuntimeDir(const QString& tmp)
        : m_runtime(qgetenv("XDG_RUNTIME_DIR")), m_tmp(qgetenv("TMPDIR"))
    {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    ~NoRuntimeDir()
    {
        restore("XDG_RUNTIME_DIR", m_runtime);
        restore("TMPDIR", m_tmp);
    }

private:
    static void restore(const char* name, const QByteArray& value)
    {
        // qgetenv gives a null array for an unset variable but an empty one for a variable set to
        // nothing, so an unset variable is unset again rather than set empty.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_runtime;
    QByteArray m_tmp;
};

TEST(InstanceLockTest, WithoutRuntimeDirTheLockLiesInAFolderOfTheUsersOwn)
{
    TestFolder tmp;
    const NoRuntimeDir environment(tmp.path());
    const QString own = QStringLiteral("lanternfly-desktop-%1").arg(::getuid());
    // With no runtime folder the default lock lies in a per-user folder under TMPDIR named with
    // the real uid, e.g. lanternfly-desktop-1000/LFDesktop.lock for uid 1000.
    EXPECT_EQ(InstanceLock::defaultPath(), tmp.filePath(own + "/LFDesktop.lock"));

    // Another user got there first with the old shared name and holds it.
    const QString squatted = tmp.filePath(QStringLiteral("LFDesktop-%1.lock").arg(::getuid()));
    // Acquiring at the default path must still succeed, because that path no longer shares a file
    // with the old name.
    const int squatter = ::open(QFile::encodeName(squatted).constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(::flock(squatter, LOCK_EX | LOCK_NB), 0);
    {
        InstanceLock lock(InstanceLock::defaultPath());
        EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired) << lock.error().toStdString();
        struct stat status = {};
        // lstat does not follow links, so this checks that the per-user folder was made as a real
        // directory. Its mode must be 0700, so only its owner can enter it.
        ASSERT_EQ(::lstat(QFile::encodeName(tmp.filePath(own)).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    ::close(squatter);
}

TEST(InstanceLockTest, FoldersAndLinksOfOthersAreRefused)
{
    TestFolder tmp;
    // Each attempt builds and drops its own lock, and it returns the error text alongside the
    // Result so messages can be checked.
    const auto attempt = [](const QString& path) {
        InstanceLock lock(path);
        const InstanceLock::Result result = lock.tryAcquire();
        return std::make_pair(result, lock.error());
    };

    // A symbolic link in the folder's place, or in the lock file's.
    QDir().mkpath(tmp.filePath("elsewhere"));
    QFile::link(tmp.filePath("elsewhere"), tmp.filePath("linked"));
    EXPECT_EQ(attempt(tmp.filePath("linked/LFDesktop.lock")).first,
              InstanceLock::Result::Unavailable);
    QDir().mkpath(tmp.filePath("mine"));
    QFile::link(tmp.filePath("elsewhere/target"), tmp.filePath("mine/LFDesktop.lock"));
    EXPECT_EQ(attempt(tmp.filePath("mine/LFDesktop.lock")).first,
              InstanceLock::Result::Unavailable);
    // The refused attempt must not have followed the link and created its target.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("elsewhere/target")));

    // A folder that others may write to.
    QDir().mkpath(tmp.filePath("shared"));
    ::chmod(QFile::encodeName(tmp.filePath("shared")).constData(), 01777);
    // Mode 01777 lets every user write to the folder, sticky bit or not, and that must be refused.
    const auto shared = attempt(tmp.filePath("shared/LFDesktop.lock"));
    EXPECT_EQ(shared.first, InstanceLock::Result::Unavailable);
    EXPECT_TRUE(shared.second.contains("writable by other users")) << shared.second.toStdString();

    // A folder of another user (needs root to make one).
    if (::getuid() == 0) {
        QDir().mkpath(tmp.filePath("theirs"));
        // Handing the folder to another uid needs root, hence the guard around this case.
        ASSERT_EQ(::chown(QFile::encodeName(tmp.filePath("theirs")).constData(), 65534, 65534), 0);
        const auto theirs = attempt(tmp.filePath("theirs/LFDesktop.lock"));
        EXPECT_EQ(theirs.first, InstanceLock::Result::Unavailable);
        EXPECT_TRUE(theirs.second.contains("belongs to another user"))
            << theirs.second.toStdString();
    }
}

} // namespace
