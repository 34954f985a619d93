/*
 * Takes an exclusive, non-blocking flock() on one file to mark the single running instance.
 * tryAcquire first has ensurePrivateFolder create or check the file's folder (a real folder, owned
 * by the current user, not writable by group or others), then opens the file without following a
 * symbolic link and locks it. The locked descriptor stays in m_fd until the destructor closes it,
 * which drops the lock. Each failure leaves a readable reason in m_error for error().
 */
#include "platform/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstanceLock::InstanceLock(QString path) : m_path(std::move(path)) {}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool InstanceLock::ensurePrivateFolder()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const QByteArray native = QFile::encodeName(folder);
    // mkdir creates only the last folder and never the ones above it. EEXIST covers an existing
    // entry of any kind, and the lstat checks below then examine it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        m_error = QStringLiteral("cannot create the folder %1: %2").arg(folder, systemError(errno));
        return false;
    }
    // lstat: a symbolic link in the folder's place is refused, not followed.
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0) {
        m_error =
            QStringLiteral("cannot examine the folder %1: %2").arg(folder, systemError(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        m_error = QStringLiteral("%1 is not a folder").arg(folder);
        return false;
    }
    // The check uses the real user id, so a folder made by another user is refused even if its
    // mode looks right.
    if (status.st_uid != ::getuid()) {
        m_error = QStringLiteral("the folder %1 belongs to another user").arg(folder);
        return false;
    }
    // For example, mode 0700 or 0755 passes, but 0775 or 0777 fails.
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        m_error = QStringLiteral("the folder %1 is writable by other users").arg(folder);
        return false;
    }
    return true;
}

InstanceLock::Result InstanceLock::tryAcquire()
{
    // A repeated call keeps the lock already held instead of opening the file again.
    if (m_fd >= 0)
        return Result::Acquired;
    if (!ensurePrivateFolder())
        return Result::Unavailable;
    const QByteArray native = QFile::encodeName(m_path);
    // With O_NOFOLLOW the open fails when the file itself is a symbolic link, and that ends as
    // Unavailable. The mode 0600 applies only when the file is created here.
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = systemError(errno);
        return Result::Unavailable;
    }
    // LOCK_NB returns at once. EWOULDBLOCK means another process holds the lock, and any other
    // error means the file can't be locked. errno is saved before close(), which may change it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        m_error = systemError(error);
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}

QString InstanceLock::defaultPath()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset or empty variable, or one that names no folder, falls through to the temp folder.
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return QDir(runtimeDir).filePath(QStringLiteral("LFDesktop.lock"));
    const QString folder = QStringLiteral("lanternfly-desktop-%1").arg(::getuid());
    return QDir(QDir::tempPath()).filePath(folder + QStringLiteral("/LFDesktop.lock"));
}
