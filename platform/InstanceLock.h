#pragma once

#include <QString>

// Marks the one running instance of the program for the current user. The lock
// is an flock() on a file and is released by the kernel when the process ends,
// also after a crash, so a stale lock never blocks a later start.
//
// The lock file must lie in a folder of the user's own (owned by the user,
// writable by nobody else), so that another user can neither take the lock
// first nor point it elsewhere; a missing folder is created 0700 and the file
// itself is never reached through a symbolic link.
class InstanceLock
{
public:
    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result
    {
        Acquired,      // this process is the one instance
        HeldElsewhere, // another process holds it
        Unavailable,   // the lock file cannot be used; see error()
    };
    Result tryAcquire();
    QString error() const { return m_error; }
    QString path() const { return m_path; }

    // $XDG_RUNTIME_DIR/LFDesktop.lock, or without it a folder of the user's
    // own in the temp folder: <tmp>/lanternfly-desktop-<uid>/LFDesktop.lock.
    static QString defaultPath();

private:
    bool ensurePrivateFolder();

    QString m_path;
    QString m_error;
    int m_fd = -1;
};
