#pragma once

#include "organizer/IcsReader.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class EventStore;

// What an import did.
struct ImportReport
{
    int imported = 0;
    int updated = 0;
    // Already in the calendar just as the file has them.
    int unchanged = 0;
    // One line per event left out, naming it and saying why.
    QStringList skipped;
    // What was imported but not all kept.
    QStringList notes;
    // Why nothing at all was imported (a file that is no calendar, a
    // database that cannot be written); empty otherwise.
    QString error;

    // "12 events imported, 3 updated, 1 skipped: “Tick” (01.03.24): it
    // repeats every second without end", or the error.
    QString summary() const;
};

// Brings the events of an iCalendar file into the organizer database, all
// in one transaction: a failure part way leaves the calendar as it was. An
// event whose UID is already there is updated (its label colour and, when
// its times and reminder stay, a snoozed or dismissed reminder kept), and a
// series' changed and deleted occurrences are replaced by the file's.
namespace CalendarImport {

ImportReport apply(EventStore& store, const IcsReading& reading, const QDateTime& now);
// Reads the file at path (refused unread when larger than IcsReader::kMaxBytes).
ImportReport importFile(EventStore& store, const QString& path, const QDateTime& now);

} // namespace CalendarImport
