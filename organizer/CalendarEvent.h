#pragma once

#include <QDateTime>
#include <QString>

// What the Type column says a row is.
enum class EventType : int
{
    Single = 0,
    // A recurring series; Start and Finish are its first occurrence.
    Series = 1,
    // One occurrence of a series, moved or edited on its own.
    ChangedOccurrence = 2,
    // One occurrence of a series, deleted on its own.
    DeletedOccurrence = 3,
};

// Bits of the Options column.
enum EventOption : int
{
    AllDay = 1,
    ReminderOn = 2,
};

// One row of the Events table.
struct CalendarEvent
{
    qint64 id = 0;
    QDateTime start;
    QDateTime finish;
    QString caption;
    QString message;
    QString location;
    EventType type = EventType::Single;
    int options = 0;
    int state = 2;
    // 0xRRGGBB, or 0 for the default colour.
    int labelColor = 0;
    qint64 parentId = 0;
    // A changed or deleted occurrence: the start its series gives the
    // occurrence it replaces (its key, like RFC 5545's RECURRENCE-ID), and
    // that occurrence's number in the series, kept for other readers.
    QDateTime originalStart;
    int recurrenceIndex = -1;
    // RFC 5545 RRULE value, without the "RRULE:" prefix.
    QString recurrenceInfo;
    QDateTime reminderDate;
    int reminderMinutes = 15;
    QDateTime actualStart;
    QDateTime actualFinish;
    // RFC 5545 UID of a single event or a series: the same event in every
    // calendar it goes to or comes from. Empty on changed and deleted
    // occurrences (they go by their series').
    QString uid;
    // 0 for the user's own events; n for those of the nth subscribed
    // calendar, which are shown but never changed.
    int subscription = 0;

    bool allDay() const { return (options & EventOption::AllDay) != 0; }
    bool reminderOn() const { return (options & EventOption::ReminderOn) != 0; }
    bool readOnly() const { return subscription != 0; }
    void setOption(EventOption option, bool on)
    {
        options = on ? (options | option) : (options & ~option);
    }
};

// "1 minute", "15 minutes": a count with its unit in the singular or plural.
QString countText(qint64 count, const char* singular, const char* plural);
// A span of minutes in its largest whole unit: "2 hours", "1 day", "1 week".
QString minutesText(int minutes);

// The stored text form of date-times: local time "YYYY-MM-DD HH:MM:SS".
namespace EventTime {

QString toText(const QDateTime& value);
// Reads the stored form and the other common ISO 8601 forms: "T" or a blank
// between date and time, seconds and fractions optional, the basic form
// without separators, a date alone, and "Z" or an offset (converted to local
// time). An invalid QDateTime for an empty or unreadable text.
QDateTime fromText(const QString& text);
// Whether text is already in the stored form.
bool isStoredForm(const QString& text);
// The local moment a wall clock shows at date and time. A time in the hour
// skipped when the clocks go forward is moved forward by the gap (02:30
// becomes 03:30), as calendars and RFC 5545 do.
QDateTime wallClock(const QDate& date, const QTime& time);
// Milliseconds dropped, so that a moment compares with stored texts as it reads.
QDateTime toSeconds(const QDateTime& value);

} // namespace EventTime
