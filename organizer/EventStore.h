#pragma once

#include "organizer/CalendarEvent.h"
#include "organizer/StoreConnection.h"
#include "organizer/UpcomingSource.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The organizer database: the Events table in one SQLite file. Every change is
// one transaction; a database locked by another process is waited for a few
// seconds, then reported as a StoreError. User-interface thread only.
class EventStore : public UpcomingSource
{
public:
    // Opens an existing database; never creates the file or the table.
    // A database of an earlier version is brought up to date, and rows
    // written by other programs adopted (adoptForeignRows), in one
    // transaction. Throws StoreError when the file is missing, unreadable,
    // not ours, or cannot be brought up to date.
    static EventStore openFile(const QString& path);
    // A fresh database in memory with the shipped schema, for tests and tools.
    static EventStore openInMemory();
    // The schema the build puts into the shipped empty database.
    static QString schemaSql();

    EventStore(EventStore&& other) noexcept;
    EventStore& operator=(EventStore&& other) noexcept;
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;
    ~EventStore() override;

    // How long a change waits for another process's lock before it fails.
    void setBusyTimeout(int milliseconds);
    // Runs body as one transaction: all its changes are stored or none.
    // Nested calls join the transaction around them.
    void transaction(const std::function<void()>& body);
    // Brings rows that another program wrote since the last call into the
    // store's form: times in another ISO 8601 form rewritten, occurrences
    // keyed by number given their start. Cheap when nothing was written.
    void adoptForeignRows();

    // Stores a new row and returns its ID (also written into event.id). A
    // single event or series without a UID is given a new one.
    qint64 insert(CalendarEvent& event);
    void update(const CalendarEvent& event);
    // Removes the row and, for a series, its changed and deleted occurrences.
    void remove(qint64 id);
    std::optional<CalendarEvent> find(qint64 id) const;
    std::vector<CalendarEvent> all() const;
    // The changed and deleted occurrences of a series.
    std::vector<CalendarEvent> exceptionsOf(qint64 seriesId) const;
    // Rows that may show between from and to: single events overlapping the
    // range, every series starting before its end, and every changed or
    // deleted occurrence (needed to hide what a series yields).
    std::vector<CalendarEvent> forRange(const QDateTime& from, const QDateTime& to) const;

    // Every series with its changed and deleted occurrences.
    std::vector<CalendarEvent> seriesRows() const;

    // The first single events and changed occurrences with near <= Finish
    // <= far, earliest first. A series counts by its next occurrence, not by
    // its row (UpcomingOccurrences), and deleted occurrences never count.
    std::vector<UpcomingRow> finishWindow(const QDateTime& near, const QDateTime& far,
                                          int limit) const override;
    std::optional<QDateTime> firstFinishFrom(const QDateTime& near) const override;

    // Gives every single event and series that has no UID (rows of earlier
    // versions and of other programs) a new one, so that exports keep it.
    void assignUids();

    // Rows with the reminder on whose ReminderDate is at or before now.
    std::vector<CalendarEvent> dueReminders(const QDateTime& now) const;
    // The earliest pending ReminderDate after now.
    std::optional<QDateTime> nextReminderAfter(const QDateTime& now) const;
    // Sets the pending reminder (an invalid date clears it) and the start of
    // the occurrence it is for.
    void setReminder(qint64 id, const QDateTime& due, const QDateTime& occurrenceStart);

private:
    explicit EventStore(StoreConnection connection);
    // Adds what later versions keep and adopts the rows of other writers, in
    // one transaction: a killed process leaves the file as it was.
    void upgrade();
    bool hasColumn(const char* name) const;
    qint64 dataVersion() const;
    // One value to write in the store's form: a time rewritten, a key found.
    struct Rewrite
    {
        qint64 id;
        const char* column;
        QString text;
    };
    std::vector<Rewrite> adoption() const;
    void apply(const std::vector<Rewrite>& rewrites);
    std::vector<CalendarEvent> selectEvents(const QString& where,
                                            const std::vector<QString>& binds) const;

    StoreConnection m_connection;
    // SQLite's count of other connections' commits when rows were last adopted.
    qint64 m_seenDataVersion = -1;
    // Whether the Events table has the UID column yet.
    bool m_hasUid = false;
};
