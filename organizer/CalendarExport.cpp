/*
 * Collects the user's events for an iCalendar export and writes them. collect first gives rows
 * their UIDs, then keeps each single event and series (with a valid range, only those with an
 * occurrence in it) and attaches the rows that name it as their parent. exportFile turns that list
 * into ICS text, writes it atomically and reports either the count or the error.
 */
#include "organizer/CalendarExport.h"

#include "core/AtomicFile.h"
#include "organizer/EventStore.h"
#include "organizer/IcsWriter.h"
#include "organizer/Occurrences.h"
#include "organizer/OrganizerLog.h"

#include <QHash>
#include <QSet>

namespace CalendarExport {

std::vector<IcsEvent> collect(EventStore& store, const QDateTime& from, const QDateTime& to)
{
    try {
        store.assignUids();
    } catch (const StoreError& error) {
        // A database that cannot be written now still exports, under UIDs
        // made from the rows' IDs.
        qCWarning(lcOrganizer) << "cannot give events their UIDs:" << error.what();
    }
    const std::vector<CalendarEvent> rows = store.all();
    QSet<qint64> shown;
    // A range needs both ends valid; with only one end valid, everything is exported.
    const bool ranged = from.isValid() && to.isValid();
    if (ranged)
        for (const Occurrence& occurrence : occurrencesBetween(rows, from, to))
            shown.insert(occurrence.seriesId());
    QHash<qint64, std::vector<CalendarEvent>> exceptions;
    for (const CalendarEvent& row : rows)
        if (row.parentId != 0)
            exceptions[row.parentId].push_back(row);
    std::vector<IcsEvent> events;
    for (const CalendarEvent& row : rows) {
        // Changed and deleted occurrences leave the list here and come back only as exceptions of
        // their series, so an occurrence whose series is filtered out is not exported.
        if (row.parentId != 0 || (row.type != EventType::Single && row.type != EventType::Series))
            continue;
        if (ranged && !shown.contains(row.id))
            continue;
        IcsEvent event;
        event.event = row;
        if (event.event.uid.isEmpty())
            event.event.uid = QStringLiteral("lanternfly-event-%1@lanternfly-desktop").arg(row.id);
        event.exceptions = exceptions.value(row.id);
        events.push_back(std::move(event));
    }
    return events;
}

ExportResult exportFile(EventStore& store, const QString& path, const QDateTime& now,
                        const QDateTime& from, const QDateTime& to)
{
    ExportResult result;
    try {
        const std::vector<IcsEvent> events = collect(store, from, to);
        QString error;
        if (!AtomicFile::write(path, IcsWriter::write(events, now), &error)) {
            result.error = error;
            return result;
        }
        result.events = int(events.size());
    } catch (const StoreError& error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace CalendarExport
