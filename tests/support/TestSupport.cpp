/*
 * Implements the shared test helpers: waitUntil polls a condition every 5 ms, running a nested
 * event loop on the application's thread and sleeping elsewhere, and TestFolder writes and reads
 * files in its temporary folder.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    if (done())
        return true;
    const QCoreApplication* application = QCoreApplication::instance();
    // A nested loop lets queued calls and timers run; the single-shot quit ends it at the bound.
    if (application && application->thread() == QThread::currentThread()) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(5);
        QTimer::singleShot(bound, &loop, &QEventLoop::quit);
        loop.exec();
        return done();
    }
    const QDeadlineTimer deadline(bound);
    while (!deadline.hasExpired()) {
        QThread::msleep(5);
        if (done())
            return true;
    }
    return done();
}

TestFolder::TestFolder()
{
    EXPECT_TRUE(m_dir.isValid());
}

void TestFolder::write(const QString& name, const QByteArray& contents) const
{
    QFile file(filePath(name));
    // ASSERT_TRUE returns only from write, not from the test, when the file cannot be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    file.write(contents);
}

QByteArray TestFolder::read(const QString& name) const
{
    QFile file(filePath(name));
    // A missing or unreadable file reads as an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}
