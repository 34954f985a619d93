#pragma once

#include <QByteArray>
#include <QString>

// The form of the program's log lines on standard error: one line each, with
// its severity and category ("warning: lf.feeds: ..."). Under systemd's
// journal the severity becomes the sd-daemon prefix ("<4>lf.feeds: ...") the
// journal files the line under.
namespace LogFormat {

QString messagePattern(bool journal);

// Whether standard error is the journal's stream: JOURNAL_STREAM ("dev:inode")
// names the file standard error is. A child whose standard error was
// redirected inherits the variable but not the stream.
bool standardErrorIsJournal(const QByteArray& journalStream, int standardError);

// Sets the message pattern for this process.
void install();

} // namespace LogFormat
