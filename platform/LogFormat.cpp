/*
 * Chooses the prefix of each log line according to where standard error goes. install compares
 * JOURNAL_STREAM with fstat() of standard error; on a match, messagePattern uses the numeric
 * sd-daemon priority prefixes, and otherwise it uses a word such as "warning: ".
 */
#include "platform/LogFormat.h"

#include <QByteArrayList>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

namespace LogFormat {

QString messagePattern(bool journal)
{
    // Each %{if-...} block emits only for its own message type, so one severity prefix comes
    // before the category and message.
    const QString severity =
        journal ? QStringLiteral("%{if-debug}<7>%{endif}%{if-info}<6>%{endif}"
                                 "%{if-warning}<4>%{endif}%{if-critical}<3>%{endif}"
                                 "%{if-fatal}<2>%{endif}")
                : QStringLiteral("%{if-debug}debug: %{endif}%{if-info}info: %{endif}"
                                 "%{if-warning}warning: %{endif}%{if-critical}error: %{endif}"
                                 "%{if-fatal}fatal: %{endif}");
    return severity + QStringLiteral("%{if-category}%{category}: %{endif}%{message}");
}

bool standardErrorIsJournal(const QByteArray& journalStream, int standardError)
{
    // For example, "8:12345" gives device 8 and inode 12345. A value that doesn't split into
    // exactly two parts, or has a part that isn't a decimal number, reads as "not the journal".
    const QList<QByteArray> parts = journalStream.split(':');
    if (parts.size() != 2)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const qulonglong device = parts[0].toULongLong(&deviceOk);
    const qulonglong inode = parts[1].toULongLong(&inodeOk);
    struct stat info
    {};
    // If fstat fails, the stream counts as not the journal, so the plain text prefixes are used.
    if (!deviceOk || !inodeOk || ::fstat(standardError, &info) != 0)
        return false;
    return info.st_dev == device && info.st_ino == inode;
}

void install()
{
    const bool journal = standardErrorIsJournal(qgetenv("JOURNAL_STREAM"), STDERR_FILENO);
    qSetMessagePattern(messagePattern(journal));
}

} // namespace LogFormat
