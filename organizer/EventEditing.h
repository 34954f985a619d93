#pragma once

#include "organizer/EventStore.h"
#include "organizer/Occurrences.h"

// Changes to events as the calendar makes them, occurrences of a series
// included. Each call is one store transaction. A pending reminder is worked
// out anew only when the start, the lead time, the reminder switch or the
// recurrence changes; otherwise a dismissal or a snooze stays as it was.
namespace EventEditing {

// Whether after's reminder falls due at another time than before's: its
// start, lead time, reminder switch or recurrence differ.
bool remindsDifferently(const CalendarEvent& before, const CalendarEvent& after);

// Sets ReminderDate and ActualStart for the next occurrence to come after now.
void armReminder(CalendarEvent& event, const std::vector<CalendarEvent>& exceptions,
                 const QDateTime& now);

// What saving a series as edited does to its changed and deleted occurrences.
// Each keeps its day; when the series' time of day moves, its key moves along.
struct SeriesEditPlan
{
    // Those still on an occurrence of the edited series, with their new key
    // and number (only those that change).
    std::vector<CalendarEvent> rekeyed;
    // Those on no occurrence any more: removed with the save.
    std::vector<CalendarEvent> dropped;
};
SeriesEditPlan planSeriesEdit(const CalendarEvent& stored, const CalendarEvent& edited,
                              const std::vector<CalendarEvent>& exceptions);
// The changed and deleted occurrences that saving edited would remove.
std::vector<CalendarEvent> droppedBySave(const EventStore& store, const CalendarEvent& edited);

// Stores a new event (a series when it has a recurrence).
qint64 create(EventStore& store, CalendarEvent event, const QDateTime& now);
// Writes an edited row back: a single event, a whole series (see
// planSeriesEdit) or a changed occurrence row.
void save(EventStore& store, CalendarEvent event, const QDateTime& now);
// Stores the edited fields of one occurrence of a series as its own row.
void saveOccurrence(EventStore& store, const Occurrence& occurrence, CalendarEvent edited,
                    const QDateTime& now);
// Moves or resizes what is shown: a single event, or one occurrence.
void reschedule(EventStore& store, const Occurrence& occurrence, const QDateTime& start,
                const QDateTime& finish, const QDateTime& now);
// Deletes one occurrence of a series, or the whole event.
void removeOccurrence(EventStore& store, const Occurrence& occurrence, const QDateTime& now);
void removeSeries(EventStore& store, qint64 seriesId);

} // namespace EventEditing
