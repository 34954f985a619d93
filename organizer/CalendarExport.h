#pragma once

#include "organizer/IcsReader.h"

#include <QDateTime>
#include <QString>

#include <vector>

class EventStore;

// What an export wrote.
struct ExportResult
{
    int events = 0;
    // Why nothing was written; empty when the file was written.
    QString error;
};

// The user's own events as an iCalendar file. Subscribed calendars are not
// exported: they belong to their publishers.
namespace CalendarExport {

// Every single event and series with its changed and deleted occurrences,
// or, with a valid range, those with an occurrence in [from, to). Rows
// without a UID are given one first, so the next export names them alike.
std::vector<IcsEvent> collect(EventStore& store, const QDateTime& from = QDateTime(),
                              const QDateTime& to = QDateTime());
// Writes what collect gives to path, whole or not at all.
ExportResult exportFile(EventStore& store, const QString& path, const QDateTime& now,
                        const QDateTime& from = QDateTime(), const QDateTime& to = QDateTime());

} // namespace CalendarExport
