/*
 * Checks LogFormat's message pattern and its standardErrorIsJournal() check. The pattern starts
 * each line with its severity, as a word for a terminal or as a syslog priority in angle brackets
 * for the journal. standardErrorIsJournal() decides whether a handle is the stream that a
 * device:inode text names.
 */
#include "platform/LogFormat.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLoggingCategory>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QString formatted(bool journal, QtMsgType type, const char* category)
{
    // The pattern is process-wide, so it is set, used once through Qt's own formatter, and cleared
    // before returning.
    qSetMessagePattern(LogFormat::messagePattern(journal));
    const QMessageLogContext context(nullptr, 0, nullptr, category);
    const QString line = qFormatLogMessage(type, context, QStringLiteral("text"));
    qSetMessagePattern(QString());
    return line;
}

TEST(LogFormatTest, LinesCarryTheirSeverity)
{
    const struct
    {
        QtMsgType type;
        const char* category;
        const char* terminal;
        const char* journal;
    } cases[] = {
        {QtInfoMsg, "lf.app", "info: lf.app: text", "<6>lf.app: text"},
        {QtWarningMsg, "lf.feeds", "warning: lf.feeds: text", "<4>lf.feeds: text"},
        {QtCriticalMsg, "lf.indexer", "error: lf.indexer: text", "<3>lf.indexer: text"},
        {QtDebugMsg, "lf.search", "debug: lf.search: text", "<7>lf.search: text"},
        {QtInfoMsg, "default", "info: text", "<6>text"},
    };
    // Each case is formatted both ways. The category "default" is dropped from both forms, leaving
    // only the severity and the text.
    for (const auto& c : cases) {
        EXPECT_EQ(formatted(false, c.type, c.category), QString::fromLatin1(c.terminal));
        EXPECT_EQ(formatted(true, c.type, c.category), QString::fromLatin1(c.journal));
    }
}

TEST(LogFormatTest, JournalIsTheStreamJournalStreamNames)
{
    TestFolder folder;
    folder.write("stream", {});
    QFile file(folder.filePath("stream"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    struct stat info
    {};
    ASSERT_EQ(::fstat(file.handle(), &info), 0);
    // Joins the file's device and inode in decimal with a colon, the form that is compared against
    // what fstat reports for the handle.
    const QByteArray named = QByteArray::number(static_cast<qulonglong>(info.st_dev)) + ':' +
                             QByteArray::number(static_cast<qulonglong>(info.st_ino));
    EXPECT_TRUE(LogFormat::standardErrorIsJournal(named, file.handle()));
    // Inherited by a process whose standard error went elsewhere.
    EXPECT_FALSE(LogFormat::standardErrorIsJournal(named + '1', file.handle()));
    // Empty text, a missing inode, letters and extra fields are all rejected.
    for (const char* broken : {"", "12", "a:b", "1:2:3", ":"})
        EXPECT_FALSE(LogFormat::standardErrorIsJournal(broken, file.handle())) << broken;
}

} // namespace
