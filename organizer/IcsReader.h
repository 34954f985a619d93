#pragma once

#include "organizer/CalendarEvent.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

// One event of an iCalendar file as the organizer keeps it: a single event or
// a series, with the changed and deleted occurrences of a series.
struct IcsEvent
{
    // Single or Series, with its UID; no ID yet.
    CalendarEvent event;
    // Changed (RECURRENCE-ID) and deleted (EXDATE, or a cancelled
    // RECURRENCE-ID) occurrences, keyed by OriginalStart; no parent yet.
    std::vector<CalendarEvent> exceptions;
    // Only occurrences of a series the file does not hold, as an update to
    // one occurrence of an invitation sends them; event holds only the UID.
    bool occurrencesOnly = false;
};

// What an iCalendar file holds, read into the organizer's form.
struct IcsReading
{
    // Why nothing could be read (not a calendar, cut short, too large);
    // empty when the file was read.
    QString error;
    std::vector<IcsEvent> events;
    // One line per event left out, naming it and saying why.
    QStringList skipped;
    // What was read but not all kept (extra dates, unknown time zones).
    QStringList notes;
    // The name the calendar gives itself (X-WR-CALNAME), if any.
    QString name;
};

// Reads RFC 5545 calendars: VEVENTs with their summary, description,
// location, start and end (dates for all-day events; times with a TZID, in
// UTC or floating, all turned into local time), RRULE, EXDATE, RECURRENCE-ID
// and the first VALARM with a relative trigger. A series' exceptions and the
// end of its rule are keyed by the wall clock of its own zone, so they meet
// its occurrences as the calendar expands them. Plain logic: any thread.
namespace IcsReader {

// A larger file is refused unread (a decade of a busy calendar is a few MB).
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

IcsReading read(const QByteArray& bytes);
// Why a file of this size is not read, or an empty string.
QString sizeError(qint64 bytes);

} // namespace IcsReader
