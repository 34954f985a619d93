/*
 * Expands calendar rows into the occurrences the calendar shows. Changed and deleted occurrence
 * rows become a set of (series ID, original start in seconds) keys that hide the generated
 * occurrence they replace, while a changed row is also shown as its own plain row. Each query
 * walks a series through forEachOccurrence from its first occurrence and ends the walk by
 * returning false from the visitor once it has what it needs. A series whose rule cannot be
 * expanded falls back to its own row, shown once.
 */
#include "organizer/Occurrences.h"

#include "organizer/OrganizerLog.h"
#include "organizer/RecurrenceRule.h"

#include <QPair>
#include <QSet>

#include <algorithm>

qint64 Occurrence::seriesId() const
{
    // A changed occurrence counts under the series in parentId; a single row, a series row and any
    // occurrence generated from a series row use the row's own id.
    return event.type == EventType::ChangedOccurrence ? event.parentId : event.id;
}

QDate Occurrence::lastDay() const
{
    // Example: 10:00 to 00:00 the next day gives 23:59:59.999 after subtracting 1 ms, so the last
    // day is the start day; a zero-length or reversed event uses its start date.
    return finish > start ? finish.addMSecs(-1).date() : start.date();
}

bool overlapsRange(const QDateTime& start, const QDateTime& finish, const QDateTime& from,
                   const QDateTime& to)
{
    // Example with from at 09:00: an event from 08:00 to 09:00 is out, because finish > from
    // fails; a zero-length event at 09:00 is in through the second branch.
    return start < to && (finish > from || (finish == start && start >= from));
}

namespace {

// A changed or deleted occurrence: its series and the start it replaces, to
// the second.
using ExceptionKey = QPair<qint64, qint64>;

QSet<ExceptionKey> exceptionKeys(const std::vector<CalendarEvent>& rows)
{
    QSet<ExceptionKey> keys;
    // A deleted or changed row without a valid originalStart gives no key, so it hides no
    // generated occurrence; keys are whole seconds, matching isReplaced.
    for (const CalendarEvent& row : rows)
        if ((row.type == EventType::DeletedOccurrence ||
             row.type == EventType::ChangedOccurrence) &&
            row.originalStart.isValid())
            keys.insert({row.parentId, row.originalStart.toSecsSinceEpoch()});
    return keys;
}

bool isReplaced(const QSet<ExceptionKey>& keys, qint64 seriesId, const QDateTime& start)
{
    // The emptiness check skips building and hashing a pair when there are no exceptions.
    return !keys.isEmpty() && keys.contains({seriesId, start.toSecsSinceEpoch()});
}

Occurrence rowOccurrence(const CalendarEvent& row)
{
    const bool single = row.type == EventType::Single;
    // A single row gets index -1 and an invalid originalStart, so inSeries() is false; a changed
    // row keeps its stored index and original start.
    return {row, single ? -1 : row.recurrenceIndex, row.start, row.finish,
            single ? QDateTime() : row.originalStart};
}

// Visits the occurrences of a series that no exception replaces; false when
// its rule cannot be read.
bool forEachKeptOccurrence(const CalendarEvent& series, const QSet<ExceptionKey>& keys,
                           const std::function<bool(const Occurrence&)>& visit)
{
    // Each generated occurrence keeps the series row's length: a series from 09:00 to 10:30 gives
    // 5400 s, so an occurrence at 09:00 on a later day ends at 10:30.
    const qint64 length = series.start.secsTo(series.finish);
    return forEachOccurrence(series.recurrenceInfo, series.start,
                             [&](int index, const QDateTime& start) {
                                 // Returning true skips a replaced occurrence without ending the
                                 // walk.
                                 if (isReplaced(keys, series.id, start))
                                     return true;
                                 // A generated occurrence's original start is its own start, the
                                 // value a changed or deleted row would record for it.
                                 return visit({series, index, start, start.addSecs(length), start});
                             });
}

} // namespace

std::vector<Occurrence> occurrencesBetween(const std::vector<CalendarEvent>& rows,
                                           const QDateTime& from, const QDateTime& to)
{
    // Built from all rows first, so an exception applies whatever its place among the rows.
    const QSet<ExceptionKey> keys = exceptionKeys(rows);
    std::vector<Occurrence> result;
    for (const CalendarEvent& row : rows) {
        switch (row.type) {
        case EventType::DeletedOccurrence:
            // Deleted rows act only through the keys.
            break;
        case EventType::Single:
        case EventType::ChangedOccurrence:
            if (overlapsRange(row.start, row.finish, from, to))
                result.push_back(rowOccurrence(row));
            break;
        case EventType::Series: {
            const bool expanded = forEachKeptOccurrence(row, keys, [&](const Occurrence& shown) {
                // Starts come in order, so the first start at or after to ends the walk; earlier
                // ones are still tested because they may run into the range.
                if (shown.start >= to)
                    return false;
                if (overlapsRange(shown.start, shown.finish, from, to))
                    result.push_back(shown);
                return true;
            });
            if (!expanded) {
                qCWarning(lcOrganizer) << "event" << row.id << "has an unreadable recurrence"
                                       << row.recurrenceInfo << "- shown once";
                if (overlapsRange(row.start, row.finish, from, to))
                    result.push_back({row, -1, row.start, row.finish, QDateTime()});
            }
            break;
        }
        }
    }
    // Each series is expanded separately, so the results need sorting; the stable sort keeps row
    // order among equal starts.
    std::stable_sort(result.begin(), result.end(),
                     [](const Occurrence& a, const Occurrence& b) { return a.start < b.start; });
    return result;
}

std::optional<Occurrence> nextOccurrenceAfter(const CalendarEvent& event,
                                              const std::vector<CalendarEvent>& exceptions,
                                              const QDateTime& moment)
{
    if (event.type != EventType::Series) {
        // A non-series event is returned while it has not finished, even if it has already
        // started.
        if (event.finish > moment)
            return rowOccurrence(event);
        return std::nullopt;
    }
    std::optional<Occurrence> found;
    const bool expanded =
        forEachKeptOccurrence(event, exceptionKeys(exceptions), [&](const Occurrence& next) {
            // Only the finish is compared, so an occurrence still running at moment is the one
            // found.
            if (next.finish <= moment)
                return true;
            found = next;
            return false;
        });
    // An unreadable rule falls back to the row itself, like occurrencesBetween does.
    if (!expanded && event.finish > moment)
        found = Occurrence{event, -1, event.start, event.finish, QDateTime()};
    return found;
}

std::optional<Occurrence> occurrenceStartingAfter(const CalendarEvent& series,
                                                  const std::vector<CalendarEvent>& exceptions,
                                                  const QDateTime& moment)
{
    std::optional<Occurrence> found;
    // For an unreadable rule the visitor never runs and found stays empty.
    forEachKeptOccurrence(series, exceptionKeys(exceptions), [&](const Occurrence& next) {
        // An occurrence starting exactly at moment is passed over.
        if (next.start <= moment)
            return true;
        found = next;
        return false;
    });
    return found;
}

std::optional<QDateTime> occurrenceStartAt(const CalendarEvent& series, int index)
{
    std::optional<QDateTime> found;
    if (index < 0)
        return found;
    // Exceptions are not consulted here. If the walk's numbering skips index, the first larger
    // index stops it with found still empty.
    forEachOccurrence(series.recurrenceInfo, series.start, [&](int at, const QDateTime& start) {
        if (at < index)
            return true;
        if (at == index)
            found = start;
        return false;
    });
    return found;
}

QHash<qint64, int> occurrenceIndexes(const CalendarEvent& series,
                                     const std::vector<QDateTime>& starts)
{
    QHash<qint64, int> indexes;
    if (starts.empty() || series.type != EventType::Series)
        return indexes;
    QSet<qint64> wanted;
    for (const QDateTime& start : starts)
        wanted.insert(start.toSecsSinceEpoch());
    // The walk stops after the latest wanted start; matching is by whole seconds, so milliseconds
    // do not matter.
    const QDateTime last = *std::max_element(starts.begin(), starts.end());
    forEachOccurrence(series.recurrenceInfo, series.start, [&](int index, const QDateTime& start) {
        if (start > last)
            return false;
        if (wanted.contains(start.toSecsSinceEpoch()))
            indexes.insert(start.toSecsSinceEpoch(), index);
        return true;
    });
    return indexes;
}
