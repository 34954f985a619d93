#include "core/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {
namespace {

// Marks the temporary files of ours beside a file, so that ones a killed
// process left behind can be told from the user's files and removed.
constexpr char kTemporaryInfix[] = ".lf-tmp-";
constexpr int kStaleSeconds = 60;

// Removes temporary files of path left by processes that died before their
// rename. A young one may belong to a writer still at work and stays.
void removeStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    const QString prefix = info.fileName() + QLatin1String(kTemporaryInfix);
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-kStaleSeconds);
    for (const QFileInfo& entry :
         folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        if (entry.lastModified().toUTC() < limit)
            QFile::remove(entry.absoluteFilePath());
    }
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const QByteArray& contents)
{
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A name beside path that does not exist yet, for the finished file to be
// linked under before it is renamed over path.
bool linkUnderFreshName(int fd, const QByteArray& native, QByteArray* linked)
{
    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *linked = native + kTemporaryInfix +
                  QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 36);
        if (::linkat(AT_FDCWD, procPath.constData(), AT_FDCWD, linked->constData(),
                     AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The new content in a file of its own, flushed to disk. Where the file system
// allows, the file has no name until it is complete, so a process killed while
// writing leaves nothing behind; elsewhere it is a named temporary file.
int writeTemporary(const QByteArray& native, const QByteArray& folder, const QByteArray& contents,
                   mode_t mode, QByteArray* temporary)
{
    int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        *temporary = native + kTemporaryInfix + "XXXXXX";
        fd = ::mkostemp(temporary->data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
    }
    bool ok = writeAll(fd, contents) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    if (ok && unnamed)
        ok = linkUnderFreshName(fd, native, temporary);
    if (!ok) {
        const int saved = errno;
        ::close(fd);
        if (!unnamed)
            ::unlink(temporary->constData());
        errno = saved;
        return -1;
    }
    return fd;
}

} // namespace

bool write(const QString& path, const QByteArray& contents, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    // A symlinked file is updated where it points.
    const QFileInfo link(path);
    const QString target = link.isSymLink() ? link.symLinkTarget() : path;
    const QByteArray native = QFile::encodeName(target);

    mode_t mode = 0644;
    struct stat status = {};
    if (::stat(native.constData(), &status) == 0) {
        // The user's read-only mark holds for everyone, root included.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
            ::access(native.constData(), W_OK) != 0) {
            *error = QStringLiteral("the file is read-only");
            return false;
        }
        mode = status.st_mode & 07777;
    }

    removeStaleTemporaries(target);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    QByteArray temporary;
    const int fd = writeTemporary(native, folder, contents, mode, &temporary);
    if (fd < 0) {
        *error = systemError();
        return false;
    }
    if (::close(fd) != 0 || ::rename(temporary.constData(), native.constData()) != 0) {
        *error = systemError();
        ::unlink(temporary.constData());
        return false;
    }
    // Make the rename itself durable.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace AtomicFile
