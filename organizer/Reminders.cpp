/*
 * Works out which occurrence a pending reminder stands for, and writes the stored reminder when it
 * is dismissed or snoozed. Each write gives setReminder a reminder time and an occurrence start,
 * or two invalid times to clear the reminder.
 */
#include "organizer/Reminders.h"

#include "organizer/Occurrences.h"

namespace Reminders {

QDateTime occurrenceStart(const CalendarEvent& row)
{
    // An explicit actualStart takes precedence. A series without one derives the start from its
    // reminder time plus its lead, so a reminder time of 9:45 with reminderMinutes 15 gives 10:00.
    if (row.actualStart.isValid())
        return row.actualStart;
    if (row.type == EventType::Series && row.reminderDate.isValid())
        return row.reminderDate.addSecs(60 * qint64(row.reminderMinutes));
    return row.start;
}

QDateTime nextDue(const EventStore& store, const CalendarEvent& row)
{
    if (row.type != EventType::Series)
        return QDateTime();
    const auto next =
        occurrenceStartingAfter(row, store.exceptionsOf(row.id), occurrenceStart(row));
    return next ? next->start.addSecs(-60 * qint64(row.reminderMinutes)) : QDateTime();
}

void dismiss(EventStore& store, const CalendarEvent& row, const QDateTime& now)
{
    if (row.type != EventType::Series) {
        store.setReminder(row.id, QDateTime(), QDateTime());
        return;
    }
    const QDateTime dismissed = occurrenceStart(row);
    // The search for the next occurrence starts when the dismissed one ends, or now if that is
    // later, so dismissing a 10:00 to 11:00 occurrence at 10:30 searches from 11:00. A result that
    // does not start after the dismissed start clears the reminder.
    const QDateTime dismissedFinish = dismissed.addSecs(row.start.secsTo(row.finish));
    const auto next =
        nextOccurrenceAfter(row, store.exceptionsOf(row.id), std::max(now, dismissedFinish));
    if (next && next->start > dismissed)
        store.setReminder(row.id, next->start.addSecs(-60 * qint64(row.reminderMinutes)),
                          next->start);
    else
        store.setReminder(row.id, QDateTime(), QDateTime());
}

void snooze(EventStore& store, const CalendarEvent& row, const QDateTime& now, int minutes)
{
    store.setReminder(row.id, EventTime::toSeconds(now).addSecs(60 * qint64(minutes)),
                      occurrenceStart(row));
}

} // namespace Reminders
