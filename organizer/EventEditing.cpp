/*
 * Carries out the event writes the calendar makes while keeping a series' exception rows and its
 * pending reminder consistent. Exception rows (changed or deleted occurrences) point to their
 * series by parentId and are keyed by originalStart and recurrenceIndex; planSeriesEdit works out
 * which keys still fall on the series after its start or rule changes, and save applies that plan
 * before writing the series row. A reminder lives in reminderDate and actualStart: armReminder
 * recomputes both, otherwise the stored values are kept. When the occurrence the series' pending
 * reminder is for becomes its own row, moveReminderOn passes the series' reminder to the next
 * occurrence.
 */
#include "organizer/EventEditing.h"

#include "organizer/RecurrenceRule.h"
#include "organizer/Reminders.h"

namespace EventEditing {

bool remindsDifferently(const CalendarEvent& before, const CalendarEvent& after)
{
    // The finish, caption and other fields do not count; the recurrence does, since a new rule can
    // move the next occurrence.
    return before.start != after.start || before.reminderMinutes != after.reminderMinutes ||
           before.reminderOn() != after.reminderOn() ||
           before.recurrenceInfo != after.recurrenceInfo;
}

namespace {

// The same day, at a wall-clock time moved by shiftSecs.
QDateTime shifted(const QDateTime& moment, qint64 shiftSecs)
{
    // No shift returns the moment untouched, time spec included.
    if (shiftSecs == 0)
        return moment;
    // Shifted as UTC so adding seconds is plain arithmetic with no daylight-saving jump, then read
    // back as local wall-clock time: 09:30 shifted by 1800 gives 10:00.
    const QDateTime naive = QDateTime(moment.date(), moment.time(), Qt::UTC).addSecs(shiftSecs);
    return EventTime::wallClock(naive.date(), naive.time());
}

// The start of the occurrence a series' pending reminder is for; invalid
// when none is pending.
QDateTime pendingOccurrence(const CalendarEvent& series)
{
    return series.reminderDate.isValid() ? Reminders::occurrenceStart(series) : QDateTime();
}

// A series whose pending reminder was for the occurrence at handedOver, now
// changed or deleted on its own: the reminder moves on to the next one.
void moveReminderOn(EventStore& store, const CalendarEvent& series, const QDateTime& handedOver)
{
    // With no later occurrence the series' reminder is cleared; otherwise it falls its lead time
    // before that start, e.g. 15 minutes before 10:00 is 09:45.
    const auto next = occurrenceStartingAfter(series, store.exceptionsOf(series.id), handedOver);
    if (next)
        store.setReminder(series.id, next->start.addSecs(-60 * qint64(series.reminderMinutes)),
                          next->start);
    else
        store.setReminder(series.id, QDateTime(), QDateTime());
}

} // namespace

void armReminder(CalendarEvent& event, const std::vector<CalendarEvent>& exceptions,
                 const QDateTime& now)
{
    // Cleared first, so a reminder switched off or no occurrence left means no reminder.
    event.reminderDate = QDateTime();
    event.actualStart = QDateTime();
    if (!event.reminderOn())
        return;
    if (const auto next = nextOccurrenceAfter(event, exceptions, now)) {
        // A 60-minute lead before a 14:00 occurrence gives 13:00; the qint64 cast keeps the
        // product from overflowing int.
        event.reminderDate = next->start.addSecs(-60 * qint64(event.reminderMinutes));
        event.actualStart = next->start;
    }
}

SeriesEditPlan planSeriesEdit(const CalendarEvent& stored, const CalendarEvent& edited,
                              const std::vector<CalendarEvent>& exceptions)
{
    SeriesEditPlan plan;
    // Only a stored series whose start or rule changes needs a plan; the start is compared as a
    // full date and time.
    if (stored.type != EventType::Series ||
        (stored.start == edited.start && stored.recurrenceInfo == edited.recurrenceInfo))
        return plan;
    const bool stillSeries = !edited.recurrenceInfo.isEmpty();
    // A rule this calendar cannot expand changes nothing it could check.
    if (stillSeries && !canExpand(edited.recurrenceInfo))
        return plan;
    // Only the time of day moves keys: stored 09:00 edited to 10:30 gives 5400, so an exception
    // keyed Tue 09:00 is looked up at Tue 10:30. A date-only change gives 0.
    const qint64 shift = stored.start.time().secsTo(edited.start.time());
    std::vector<QDateTime> keys;
    // Keys are built for rows with a valid originalStart only, in order; the loop below skips the
    // same rows, so key stays aligned with row.
    for (const CalendarEvent& row : exceptions)
        if (row.originalStart.isValid())
            keys.push_back(shifted(row.originalStart, shift));
    CalendarEvent series = edited;
    series.type = EventType::Series;
    const QHash<qint64, int> indexes =
        stillSeries ? occurrenceIndexes(series, keys) : QHash<qint64, int>();
    const qint64 length = edited.start.secsTo(edited.finish);
    auto key = keys.begin();
    for (const CalendarEvent& row : exceptions) {
        // One that names no occurrence hides none; it is left as it is.
        if (!row.originalStart.isValid())
            continue;
        const QDateTime moved = *key++;
        // Looked up by seconds since the epoch, the key type occurrenceIndexes returns.
        const auto index = indexes.constFind(moved.toSecsSinceEpoch());
        if (index == indexes.cend()) {
            plan.dropped.push_back(row);
            continue;
        }
        CalendarEvent rekeyed = row;
        rekeyed.originalStart = moved;
        rekeyed.recurrenceIndex = *index;
        // A deleted occurrence takes the moved slot with the edited series' length; a changed one
        // keeps its own edited times.
        if (row.type == EventType::DeletedOccurrence) {
            rekeyed.start = moved;
            rekeyed.finish = moved.addSecs(length);
        }
        // Rows whose key and number stay the same are not rewritten.
        if (rekeyed.originalStart != row.originalStart ||
            rekeyed.recurrenceIndex != row.recurrenceIndex)
            plan.rekeyed.push_back(rekeyed);
    }
    return plan;
}

std::vector<CalendarEvent> droppedBySave(const EventStore& store, const CalendarEvent& edited)
{
    const auto stored = store.find(edited.id);
    // A new event or a row that is not a series drops nothing.
    if (!stored || stored->type != EventType::Series)
        return {};
    return planSeriesEdit(*stored, edited, store.exceptionsOf(edited.id)).dropped;
}

qint64 create(EventStore& store, CalendarEvent event, const QDateTime& now)
{
    // Zeroed before the insert; the id returned is the store's.
    event.id = 0;
    // Exception types are kept; any other type follows the rule: none gives Single, one gives
    // Series.
    if (event.type != EventType::ChangedOccurrence && event.type != EventType::DeletedOccurrence)
        event.type = event.recurrenceInfo.isEmpty() ? EventType::Single : EventType::Series;
    armReminder(event, {}, now);
    return store.insert(event);
}

void save(EventStore& store, CalendarEvent event, const QDateTime& now)
{
    // Exception rows keep their type; only Single and Series follow the rule.
    if (event.type == EventType::Single || event.type == EventType::Series)
        event.type = event.recurrenceInfo.isEmpty() ? EventType::Single : EventType::Series;
    store.transaction([&] {
        // The stored row, not the edited copy, says what the reminder is now:
        // it may have been snoozed or dismissed while the editor was open.
        const std::optional<CalendarEvent> stored = store.find(event.id);
        if (stored) {
            // planSeriesEdit returns an empty plan unless the stored row is a series, so this is a
            // no-op for other rows.
            const SeriesEditPlan plan =
                planSeriesEdit(*stored, event, store.exceptionsOf(event.id));
            for (const CalendarEvent& row : plan.rekeyed)
                store.update(row);
            for (const CalendarEvent& row : plan.dropped)
                store.remove(row.id);
        }
        // A new row or a change to when the reminder falls is armed afresh; only a series passes
        // its exceptions.
        if (!stored || remindsDifferently(*stored, event)) {
            armReminder(event,
                        event.type == EventType::Series ? store.exceptionsOf(event.id)
                                                        : std::vector<CalendarEvent>(),
                        now);
        } else {
            // Otherwise the stored reminder, not the editor's copy, is kept.
            event.reminderDate = stored->reminderDate;
            event.actualStart = stored->actualStart;
        }
        store.update(event);
    });
}

void saveOccurrence(EventStore& store, const Occurrence& occurrence, CalendarEvent edited,
                    const QDateTime& now)
{
    // An existing exception row, or an occurrence not generated from a series: its identity and
    // keys are restored from the occurrence over whatever the editor returned, then written as a
    // plain save.
    if (occurrence.event.type == EventType::ChangedOccurrence || !occurrence.inSeries()) {
        edited.id = occurrence.event.id;
        edited.type = occurrence.event.type;
        edited.parentId = occurrence.event.parentId;
        edited.originalStart = occurrence.event.originalStart;
        edited.recurrenceIndex = occurrence.event.recurrenceIndex;
        save(store, edited, now);
        return;
    }
    store.transaction([&] {
        // Re-read inside the transaction, falling back to the occurrence's copy when the series
        // row is not found.
        const CalendarEvent series = store.find(occurrence.event.id).value_or(occurrence.event);
        const QDateTime key = occurrence.originalStart;
        edited.id = 0;
        edited.type = EventType::ChangedOccurrence;
        edited.parentId = series.id;
        edited.originalStart = key;
        edited.recurrenceIndex = occurrence.index;
        // The new row is one occurrence and does not recur.
        edited.recurrenceInfo.clear();
        // The occurrence takes over what the series' reminder says of it:
        // pending (or snoozed) for it, still to come, or already over.
        const QDateTime pending = pendingOccurrence(series);
        const bool handedOver = pending.isValid() && pending == key;
        CalendarEvent asItWas = series;
        asItWas.start = key;
        asItWas.recurrenceInfo.clear();
        // asItWas is this occurrence as the series would remind of it. If the edit changes that,
        // or the series' pending reminder is for an earlier occurrence (so this one is still to
        // come), the new row is armed afresh: pending Mon 10:00, editing Wed 10:00 arms Wed.
        if (remindsDifferently(asItWas, edited) || (pending.isValid() && pending < key)) {
            armReminder(edited, {}, now);
        } else if (handedOver) {
            // Unchanged and holding the pending reminder: the series' reminder time, snoozed or
            // not, moves to the new row.
            edited.reminderDate = series.reminderDate;
            edited.actualStart = edited.start;
        } else {
            // The series' reminder has already passed this occurrence, or there is none: the new
            // row gets none.
            edited.reminderDate = QDateTime();
            edited.actualStart = QDateTime();
        }
        store.insert(edited);
        // Only after the new row exists does the series' reminder move on.
        if (handedOver)
            moveReminderOn(store, series, key);
    });
}

void reschedule(EventStore& store, const Occurrence& occurrence, const QDateTime& start,
                const QDateTime& finish, const QDateTime& now)
{
    CalendarEvent edited = occurrence.event;
    edited.start = start;
    edited.finish = finish;
    // Same test as in openOccurrence: a generated occurrence becomes its own row; anything else is
    // saved whole with the new times.
    if (occurrence.event.type == EventType::Series && occurrence.inSeries())
        saveOccurrence(store, occurrence, edited, now);
    else
        save(store, edited, now);
}

void removeOccurrence(EventStore& store, const Occurrence& occurrence, const QDateTime&)
{
    // A single event, or a row not shown as part of a series, is removed outright.
    if (occurrence.event.type == EventType::Single || !occurrence.inSeries()) {
        store.remove(occurrence.event.id);
        return;
    }
    CalendarEvent deleted = occurrence.event;
    // Deleted occurrences carry no reminder.
    deleted.setOption(EventOption::ReminderOn, false);
    deleted.reminderDate = QDateTime();
    deleted.actualStart = QDateTime();
    // An existing changed occurrence becomes a deleted one in place, keeping its keys.
    if (occurrence.event.type == EventType::ChangedOccurrence) {
        deleted.type = EventType::DeletedOccurrence;
        store.update(deleted);
        return;
    }
    store.transaction([&] {
        const CalendarEvent series = store.find(occurrence.event.id).value_or(occurrence.event);
        deleted.id = 0;
        deleted.type = EventType::DeletedOccurrence;
        deleted.parentId = series.id;
        deleted.originalStart = occurrence.originalStart;
        deleted.recurrenceIndex = occurrence.index;
        deleted.recurrenceInfo.clear();
        deleted.start = occurrence.start;
        deleted.finish = occurrence.finish;
        // The new row hides this occurrence by its key and number, recorded at its shown times.
        store.insert(deleted);
        const QDateTime pending = pendingOccurrence(series);
        // The series' reminder moves on only if it was pending for exactly this occurrence.
        if (pending.isValid() && pending == occurrence.originalStart)
            moveReminderOn(store, series, occurrence.originalStart);
    });
}

void removeSeries(EventStore& store, qint64 seriesId)
{
    store.remove(seriesId);
}

} // namespace EventEditing
