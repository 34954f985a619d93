/*
 * Writes a parsed iCalendar reading into the organizer store and counts what happened. apply
 * copies the reading's skipped lines and notes into an ImportReport. Inside one store transaction
 * it builds an Importer that indexes the stored events by UID and their exception rows by parent
 * id, then feeds it each read event in order. Each item is inserted, updated, judged unchanged or,
 * if it holds only occurrences, merged into an existing series. The Importer refreshes its UID
 * index after each write, so a later item with the same UID is compared against what was just
 * written. importFile opens and size-checks the file, reads it and hands the reading to apply.
 */
#include "organizer/CalendarImport.h"

#include "organizer/EventEditing.h"
#include "organizer/EventStore.h"
#include "organizer/OrganizerLog.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <tuple>

namespace {

// How many skip reasons summary() spells out before ending with an ellipsis.
constexpr int kReasonsInSummary = 3;

// What an event shows and reminds of; what the database adds (IDs, pending
// reminders, the state) is left out.
auto shownFields(const CalendarEvent& row)
{
    // Only the all-day and reminder flags count, and the reminder minutes only while the reminder
    // is on, so rows whose reminder is off compare equal whatever minutes they store. Tuples
    // compare field by field, which gives equality in one expression.
    const int options = row.options & (EventOption::AllDay | EventOption::ReminderOn);
    return std::make_tuple(row.type, row.start, row.finish, row.caption, row.message, row.location,
                           options, row.reminderOn() ? row.reminderMinutes : 0, row.recurrenceInfo,
                           row.originalStart);
}

// Takes both lists by value because it sorts them. Two lists match when they have the same size
// and, once ordered by original start, each pair agrees on shownFields.
bool sameExceptions(std::vector<CalendarEvent> stored, std::vector<CalendarEvent> incoming)
{
    if (stored.size() != incoming.size())
        return false;
    const auto byKey = [](const CalendarEvent& a, const CalendarEvent& b) {
        return a.originalStart < b.originalStart;
    };
    std::sort(stored.begin(), stored.end(), byKey);
    std::sort(incoming.begin(), incoming.end(), byKey);
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (shownFields(stored[i]) != shownFields(incoming[i]))
            return false;
    return true;
}

// Applies one reading inside the caller's transaction.
class Importer
{
public:
    // Indexes every stored row once. Rows with a parent id are grouped as exceptions under that
    // id. Top-level rows are keyed by UID, and the first row met for a UID wins; rows without a
    // UID are not indexed, so no item can ever match them.
    Importer(EventStore& store, const QDateTime& now, ImportReport& report)
        : m_store(store), m_now(now), m_report(report)
    {
        for (const CalendarEvent& row : store.all()) {
            if (row.parentId != 0)
                m_exceptions[row.parentId].push_back(row);
            else if (!row.uid.isEmpty() && !m_byUid.contains(row.uid))
                m_byUid.insert(row.uid, row);
        }
    }

    void add(const IcsEvent& item)
    {
        if (item.occurrencesOnly) {
            addOccurrences(item);
            return;
        }
        // An item whose UID is not indexed, an empty UID included, becomes a new event.
        const auto stored = m_byUid.constFind(item.event.uid);
        if (stored == m_byUid.cend())
            insert(item);
        else
            update(*stored, item);
    }

private:
    void insert(const IcsEvent& item)
    {
        CalendarEvent event = item.event;
        // Id 0 leaves the id to the store; the exception rows are detached here and given the
        // series id by insertExceptions after the insert.
        event.id = 0;
        std::vector<CalendarEvent> exceptions = item.exceptions;
        for (CalendarEvent& row : exceptions)
            row.parentId = 0;
        // Armed before the insert, so the written row carries the reminder state that armReminder
        // sets.
        EventEditing::armReminder(event, exceptions, m_now);
        m_store.insert(event);
        insertExceptions(event.id, exceptions);
        // Indexing the new event makes a later item with the same UID update it rather than insert
        // a second copy.
        m_byUid.insert(event.uid, event);
        ++m_report.imported;
    }

    void update(const CalendarEvent& stored, const IcsEvent& item)
    {
        CalendarEvent event = item.event;
        // The file's fields replace the stored ones, but the id and state stay those of the stored
        // row.
        event.id = stored.id;
        event.state = stored.state;
        // The label is the user's own unless the file brings one.
        if (event.labelColor == 0)
            event.labelColor = stored.labelColor;
        // The exceptions as indexed at construction; an empty list when the series had none.
        const std::vector<CalendarEvent> storedExceptions = m_exceptions.value(stored.id);
        const bool exceptionsSame = sameExceptions(storedExceptions, item.exceptions);
        // Nothing is written when the exceptions, the shown fields and the label all match; such
        // an item only counts as unchanged.
        if (exceptionsSame && shownFields(stored) == shownFields(event) &&
            stored.labelColor == event.labelColor) {
            ++m_report.unchanged;
            return;
        }
        std::vector<CalendarEvent> exceptions = item.exceptions;
        for (CalendarEvent& row : exceptions)
            row.parentId = stored.id;
        // Re-arms the reminder when the exceptions or the reminder settings moved. Otherwise it
        // keeps the stored reminder date and actual start, so an earlier snooze or dismissal
        // outlives the update.
        if (!exceptionsSame || EventEditing::remindsDifferently(stored, event)) {
            EventEditing::armReminder(event, exceptions, m_now);
        } else {
            event.reminderDate = stored.reminderDate;
            event.actualStart = stored.actualStart;
        }
        m_store.update(event);
        // Exceptions are replaced wholesale, and only when the sets differ: every stored one is
        // removed and all incoming ones are inserted.
        if (!exceptionsSame) {
            for (const CalendarEvent& row : storedExceptions)
                m_store.remove(row.id);
            insertExceptions(stored.id, exceptions);
        }
        m_byUid.insert(event.uid, event);
        ++m_report.updated;
    }

    void addOccurrences(const IcsEvent& item)
    {
        const auto stored = m_byUid.constFind(item.event.uid);
        // Occurrences can only join a stored or earlier-imported Series with the same UID.
        // Otherwise each one is reported as skipped by its caption and nothing is written.
        if (stored == m_byUid.cend() || stored->type != EventType::Series) {
            for (const CalendarEvent& row : item.exceptions)
                m_report.skipped << QStringLiteral("an occurrence of \u201c%1\u201d: its series is "
                                                   "neither in the file nor in the calendar")
                                        .arg(row.caption);
            return;
        }
        // The series' own start and zone key its occurrences.
        std::vector<CalendarEvent> exceptions = item.exceptions;
        std::vector<QDateTime> keys;
        for (const CalendarEvent& row : exceptions)
            keys.push_back(row.originalStart);
        // Maps each occurrence's original start, in seconds since the epoch, to its index in the
        // series; a start not found gets -1 below.
        const QHash<qint64, int> indexes = occurrenceIndexes(*stored, keys);
        // A reference, so the removals and additions below keep the exception index current for
        // later items of the same series.
        std::vector<CalendarEvent>& storedExceptions = m_exceptions[stored->id];
        for (CalendarEvent& row : exceptions) {
            row.recurrenceIndex = indexes.value(row.originalStart.toSecsSinceEpoch(), -1);
            // An incoming occurrence replaces any stored exception with the same original start,
            // both in the store and in the index; two stored rows for one start are both removed.
            for (const CalendarEvent& old : storedExceptions)
                if (old.originalStart == row.originalStart)
                    m_store.remove(old.id);
            std::erase_if(storedExceptions, [&](const CalendarEvent& old) {
                return old.originalStart == row.originalStart;
            });
        }
        // insertExceptions sets the parent id and clears the UID on these rows in place, so the
        // rows appended to the index next match what was written. The whole item counts as one
        // update, however many occurrences it brings.
        insertExceptions(stored->id, exceptions);
        storedExceptions.insert(storedExceptions.end(), exceptions.begin(), exceptions.end());
        ++m_report.updated;
    }

    // Writes exception rows under seriesId, overwriting id, parent and UID in the caller's vector.
    // Only changed occurrences get their own reminder armed; other rows are stored as they are.
    void insertExceptions(qint64 seriesId, std::vector<CalendarEvent>& exceptions)
    {
        for (CalendarEvent& row : exceptions) {
            row.id = 0;
            row.parentId = seriesId;
            row.uid.clear();
            if (row.type == EventType::ChangedOccurrence)
                EventEditing::armReminder(row, {}, m_now);
            m_store.insert(row);
        }
    }

    EventStore& m_store;
    const QDateTime m_now;
    ImportReport& m_report;
    QHash<QString, CalendarEvent> m_byUid;
    // Exception rows keyed by their series' id; read by update and kept current by addOccurrences.
    QHash<qint64, std::vector<CalendarEvent>> m_exceptions;
};

} // namespace

// The error alone when one is set. Otherwise it builds a count line such as "No events imported, 2
// updated, 5 skipped: a; b; c; …", listing at most three skip reasons.
QString ImportReport::summary() const
{
    if (!error.isEmpty())
        return error;
    QString text = imported == 0
                       ? QStringLiteral("No events imported")
                       : countText(imported, "event", "events") + QStringLiteral(" imported");
    if (updated > 0)
        text += QStringLiteral(", %1 updated").arg(updated);
    if (unchanged > 0)
        text += QStringLiteral(", %1 unchanged").arg(unchanged);
    if (!skipped.isEmpty()) {
        text += QStringLiteral(", %1 skipped: ").arg(skipped.size()) +
                skipped.mid(0, kReasonsInSummary).join(QStringLiteral("; "));
        if (skipped.size() > kReasonsInSummary)
            text += QStringLiteral("; \u2026");
    }
    return text;
}

namespace CalendarImport {

ImportReport apply(EventStore& store, const IcsReading& reading, const QDateTime& now)
{
    ImportReport report;
    report.skipped = reading.skipped;
    report.notes = reading.notes;
    // A failed reading writes nothing, but the skipped lines and notes copied above stay in the
    // report.
    if (!reading.error.isEmpty()) {
        report.error = reading.error;
        return report;
    }
    try {
        store.transaction([&] {
            Importer importer(store, now, report);
            for (const IcsEvent& item : reading.events)
                importer.add(item);
        });
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "import failed:" << error.what();
        // A store failure inside the transaction discards every count and line gathered so far, so
        // the report claims no writes and only the error remains.
        report = ImportReport();
        report.error =
            QStringLiteral("Nothing was imported: %1").arg(QString::fromUtf8(error.what()));
    }
    return report;
}

ImportReport importFile(EventStore& store, const QString& path, const QDateTime& now)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // Every refusal names the file by its base name, not its full path.
    const auto refused = [&](const QString& why) {
        ImportReport report;
        report.error =
            QStringLiteral("Nothing was imported from \u201c%1\u201d: %2").arg(name, why);
        return report;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refused(file.errorString());
    if (const QString tooLarge = IcsReader::sizeError(file.size()); !tooLarge.isEmpty())
        return refused(tooLarge);
    // Reads at most one byte past the limit, which bounds what is held even if the file grew after
    // the size check.
    const QByteArray bytes = file.read(IcsReader::kMaxBytes + 1);
    const IcsReading reading = IcsReader::read(bytes);
    if (!reading.error.isEmpty())
        return refused(reading.error);
    ImportReport report = apply(store, reading, now);
    // Logged with the same summary the user sees.
    qCInfo(lcOrganizer).noquote() << "imported" << name << "-" << report.summary();
    return report;
}

} // namespace CalendarImport
