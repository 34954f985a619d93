/*
 * Keeps calendar events in the Events table of a SQLite database through StoreConnection and
 * StoreStatement. openFile checks the documented columns, then upgrade adds OriginalStart and UID
 * and rewrites rows written by other programs. Every write goes through transaction, which also
 * adds a missing UID column with the first change. selectEvents turns rows into CalendarEvent
 * values for nearly every query, and the queries differ in the WHERE text they pass it. adoption
 * gathers Rewrite values and apply writes them, while m_seenDataVersion spares adoptForeignRows a
 * rescan when no other connection has committed.
 */
#include "organizer/EventStore.h"

#include "organizer/Occurrences.h"
#include "organizer/OrganizerLog.h"

#include <QFile>
#include <QStringList>
#include <QUuid>

#include <utility>

namespace {

// The columns every organizer database has had; a file without them is not ours.
const char* const kDocumentedColumns =
    "ID, Start, Finish, Caption, Message, Location, Type, Options, State, LabelColor, ParentID, "
    "RecurrenceIndex, RecurrenceInfo, ReminderDate, ReminderMinutes, ActualStart, ActualFinish";
// What is read: the documented columns, the exceptions' key and the UID, both
// added later (a file that could not yet be given a UID column reads NULL).
const char* const kColumns =
    "ID, Start, Finish, Caption, Message, Location, Type, Options, State, LabelColor, ParentID, "
    "RecurrenceIndex, RecurrenceInfo, ReminderDate, ReminderMinutes, ActualStart, ActualFinish, "
    "OriginalStart, ";
// The date-time columns, each in the stored form once the store has read it.
const char* const kTimeColumns[] = {"Start",       "Finish",       "ReminderDate",
                                    "ActualStart", "ActualFinish", "OriginalStart"};
// Changed and deleted occurrences that name their occurrence by number only,
// as the rows of earlier versions and of other programs do.
const char* const kUnkeyedExceptions = "Type IN (2, 3) AND ParentID IS NOT NULL AND "
                                       "OriginalStart IS NULL AND RecurrenceIndex >= 0";
// Matches the stored form; anything else is a candidate for normalising.
const char* const kStoredFormGlob =
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'";

// An invalid date gives a null QString instead of EventTime::toText's text; the optional time
// columns are bound through this.
QString nullableText(const QDateTime& value)
{
    return value.isValid() ? EventTime::toText(value) : QString();
}

// A random UUID without braces plus a fixed host part, new on each call.
QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces) +
           QStringLiteral("@lanternfly-desktop");
}

// Only single events and series carry a UID of their own, so insert gives changed and deleted
// occurrences none.
bool hasOwnUid(const CalendarEvent& event)
{
    return event.type == EventType::Single || event.type == EventType::Series;
}

} // namespace

EventStore EventStore::openFile(const QString& path)
{
    EventStore store(StoreConnection::openFile(path));
    // Fails on a file that is not a database or has no complete Events table.
    {
        // LIMIT 0 reads no rows, so only the names in kDocumentedColumns are tested, whatever the
        // table's size; the braces close the statement before upgrade writes.
        StoreStatement check(store.m_connection, QStringLiteral("SELECT %1 FROM Events LIMIT 0")
                                                     .arg(QString::fromLatin1(kDocumentedColumns)));
        check.step();
    }
    // upgrade's error is rethrown with the path in front of its message.
    try {
        store.upgrade();
    } catch (const StoreError& error) {
        throw StoreError(QStringLiteral("The organizer database \"%1\" could not be brought up to "
                                        "date; it was left as it was: %2")
                             .arg(path, QString::fromUtf8(error.what()))
                             .toStdString());
    }
    return store;
}

// The shipped schema already has every column, so m_hasUid is set without upgrade;
// m_seenDataVersion stays -1, so a later adoptForeignRows scans once.
EventStore EventStore::openInMemory()
{
    EventStore store(StoreConnection::openInMemory());
    store.m_connection.exec(schemaSql().toUtf8().constData());
    store.m_hasUid = true;
    return store;
}

// The resource lives in a static library, whose registration the linker would drop.
static void initSchemaResource()
{
    Q_INIT_RESOURCE(schema);
}

// The resource is registered before each read, and one that cannot be opened throws StoreError
// rather than yielding an empty script.
QString EventStore::schemaSql()
{
    initSchemaResource();
    QFile file(QStringLiteral(":/organizer/Organaizer.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw StoreError("The organizer schema resource is missing");
    return QString::fromUtf8(file.readAll());
}

EventStore::EventStore(StoreConnection connection) : m_connection(std::move(connection)) {}

EventStore::EventStore(EventStore&& other) noexcept = default;
EventStore& EventStore::operator=(EventStore&& other) noexcept = default;
EventStore::~EventStore() = default;

void EventStore::setBusyTimeout(int milliseconds)
{
    m_connection.setBusyTimeout(milliseconds);
}

void EventStore::transaction(const std::function<void()>& body)
{
    // Inside an open transaction no ALTER is tried, so a nested call joins its caller's work
    // unchanged.
    if (m_hasUid || m_connection.inTransaction()) {
        m_connection.transaction(body);
        return;
    }
    // A file that could not be given the UID column at its open (busy,
    // read-only then) gets it with its first change.
    try {
        // The ALTER and body share one transaction: if either throws, the rollback takes the
        // column away again, m_hasUid returns to false and the next change retries. m_hasUid is
        // set before body so that selects inside body already read UID.
        m_connection.transaction([&] {
            m_connection.exec("ALTER TABLE Events ADD COLUMN UID TEXT");
            m_hasUid = true;
            body();
        });
    } catch (...) {
        m_hasUid = false;
        throw;
    }
}

namespace {

// Positions 1 to 18 follow the column order that the INSERT and UPDATE share, so update binds the
// ID as 19. Null caption, message and location are stored as empty text; an empty UID goes in as a
// null QString.
void bindEvent(auto& statement, const CalendarEvent& event)
{
    statement.bind(1, EventTime::toText(event.start));
    statement.bind(2, EventTime::toText(event.finish));
    statement.bind(3, event.caption.isNull() ? QString(QLatin1String("")) : event.caption);
    statement.bind(4, event.message.isNull() ? QString(QLatin1String("")) : event.message);
    statement.bind(5, event.location.isNull() ? QString(QLatin1String("")) : event.location);
    statement.bind(6, static_cast<qint64>(event.type));
    statement.bind(7, static_cast<qint64>(event.options));
    statement.bind(8, static_cast<qint64>(event.state));
    statement.bind(9, static_cast<qint64>(event.labelColor));
    statement.bindId(10, event.parentId);
    statement.bind(11, static_cast<qint64>(event.recurrenceIndex));
    statement.bind(12, event.recurrenceInfo);
    statement.bind(13, nullableText(event.reminderDate));
    statement.bind(14, static_cast<qint64>(event.reminderMinutes));
    statement.bind(15, nullableText(event.actualStart));
    statement.bind(16, nullableText(event.actualFinish));
    statement.bind(17, nullableText(event.originalStart));
    statement.bind(18, event.uid.isEmpty() ? QString() : event.uid);
}

} // namespace

// The UID is written into the caller's event before the transaction, so it stays there even when
// the insert throws; event.id comes from lastInsertId right after the step.
qint64 EventStore::insert(CalendarEvent& event)
{
    if (event.uid.isEmpty() && hasOwnUid(event))
        event.uid = newUid();
    transaction([&] {
        StoreStatement statement(
            m_connection, QStringLiteral("INSERT INTO Events (Start, Finish, Caption, Message, "
                                         "Location, Type, Options, State, LabelColor, ParentID, "
                                         "RecurrenceIndex, RecurrenceInfo, ReminderDate, "
                                         "ReminderMinutes, ActualStart, ActualFinish, "
                                         "OriginalStart, UID) VALUES "
                                         "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        bindEvent(statement, event);
        statement.step();
        event.id = m_connection.lastInsertId();
    });
    return event.id;
}

// Every column of the row with event.id is overwritten from event; an ID with no row changes
// nothing.
void EventStore::update(const CalendarEvent& event)
{
    transaction([&] {
        StoreStatement statement(m_connection,
                                 QStringLiteral("UPDATE Events SET Start = ?, Finish = ?, "
                                                "Caption = ?, Message = ?, Location = ?, "
                                                "Type = ?, Options = ?, State = ?, "
                                                "LabelColor = ?, ParentID = ?, "
                                                "RecurrenceIndex = ?, RecurrenceInfo = ?, "
                                                "ReminderDate = ?, ReminderMinutes = ?, "
                                                "ActualStart = ?, ActualFinish = ?, "
                                                "OriginalStart = ?, UID = ? WHERE ID = ?"));
        bindEvent(statement, event);
        statement.bind(19, event.id);
        statement.step();
    });
}

// ?1 appears twice, so one statement removes the row and every row naming it as ParentID.
void EventStore::remove(qint64 id)
{
    transaction([&] {
        StoreStatement statement(
            m_connection, QStringLiteral("DELETE FROM Events WHERE ID = ?1 OR ParentID = ?1"));
        statement.bind(1, id);
        statement.step();
    });
}

// where is pasted into the SQL and binds go in as text at positions 1 upward, so a WHERE that
// reuses ?1 gets its value once. Without the UID column, the literal NULL keeps column 18 in
// place.
std::vector<CalendarEvent> EventStore::selectEvents(const QString& where,
                                                    const std::vector<QString>& binds) const
{
    StoreStatement statement(
        m_connection, QStringLiteral("SELECT %1%2 FROM Events %3 ORDER BY Start, ID")
                          .arg(QString::fromLatin1(kColumns),
                               m_hasUid ? QStringLiteral("UID") : QStringLiteral("NULL"), where));
    for (std::size_t i = 0; i < binds.size(); ++i)
        statement.bind(static_cast<int>(i) + 1, binds[i]);
    std::vector<CalendarEvent> events;
    while (statement.step()) {
        CalendarEvent event;
        event.id = statement.integer(0);
        event.start = EventTime::fromText(statement.text(1));
        event.finish = EventTime::fromText(statement.text(2));
        event.caption = statement.text(3);
        event.message = statement.text(4);
        event.location = statement.text(5);
        const qint64 type = statement.integer(6);
        // A Type outside 0 to 3 is read as a single event.
        event.type = type >= 0 && type <= 3 ? static_cast<EventType>(type) : EventType::Single;
        event.options = static_cast<int>(statement.integer(7));
        event.state = static_cast<int>(statement.integer(8));
        // Only the low 24 bits count: a stored 0xFF336699 reads as 0x336699.
        event.labelColor = static_cast<int>(statement.integer(9) & 0xffffff);
        event.parentId = statement.integer(10);
        event.recurrenceIndex = static_cast<int>(statement.integer(11));
        event.recurrenceInfo = statement.text(12);
        event.reminderDate = EventTime::fromText(statement.text(13));
        // A row with no stored lead time reads as 15 minutes.
        event.reminderMinutes = statement.isNull(14) ? 15 : static_cast<int>(statement.integer(14));
        event.actualStart = EventTime::fromText(statement.text(15));
        event.actualFinish = EventTime::fromText(statement.text(16));
        event.originalStart = EventTime::fromText(statement.text(17));
        event.uid = statement.text(18);
        // A row without a readable start or finish cannot be placed anywhere.
        if (!event.start.isValid() || !event.finish.isValid()) {
            qCWarning(lcOrganizer) << "skipping event" << event.id << "with unreadable dates";
            continue;
        }
        // A finish before the start becomes a zero-length event at the start.
        if (event.finish < event.start)
            event.finish = event.start;
        events.push_back(std::move(event));
    }
    return events;
}

std::optional<CalendarEvent> EventStore::find(qint64 id) const
{
    // Also nothing when the row's dates cannot be read, since selectEvents drops such a row.
    auto events = selectEvents(QStringLiteral("WHERE ID = ?"), {QString::number(id)});
    if (events.empty())
        return std::nullopt;
    return events.front();
}

std::vector<CalendarEvent> EventStore::all() const
{
    return selectEvents(QString(), {});
}

std::vector<CalendarEvent> EventStore::exceptionsOf(qint64 seriesId) const
{
    return selectEvents(QStringLiteral("WHERE ParentID = ?"), {QString::number(seriesId)});
}

// AND binds tighter than OR, so this selects series starting before to, any row with a parent, and
// single and changed events overlapping the range. Texts compare in time order only in the stored
// form, which adoption brings rows into. A single event ending exactly at from is included because
// Finish >= from; one starting exactly at to is not.
std::vector<CalendarEvent> EventStore::forRange(const QDateTime& from, const QDateTime& to) const
{
    // Every changed or deleted occurrence counts: one moved out of the range
    // still hides what its series would show inside it.
    return selectEvents(QStringLiteral("WHERE Type = 1 AND Start < ?1 OR ParentID IS NOT NULL OR "
                                       "Type IN (0, 2) AND Start < ?1 AND Finish >= ?2"),
                        {EventTime::toText(to), EventTime::toText(from)});
}

std::vector<CalendarEvent> EventStore::seriesRows() const
{
    return selectEvents(QStringLiteral("WHERE Type = 1 OR ParentID IS NOT NULL"), {});
}

// Both bounds are inclusive. Equal Finish values come in ID order, so the cut made by limit is the
// same on each call.
std::vector<UpcomingRow> EventStore::finishWindow(const QDateTime& near, const QDateTime& far,
                                                  int limit) const
{
    StoreStatement statement(m_connection,
                             QStringLiteral("SELECT Finish, Caption, Message FROM Events "
                                            "WHERE Finish BETWEEN ?1 AND ?2 AND Type IN (0, 2) "
                                            "ORDER BY Finish ASC, ID ASC LIMIT ?3"));
    statement.bind(1, EventTime::toText(EventTime::toSeconds(near)));
    statement.bind(2, EventTime::toText(EventTime::toSeconds(far)));
    statement.bind(3, static_cast<qint64>(limit));
    std::vector<UpcomingRow> rows;
    while (statement.step())
        rows.push_back(
            {EventTime::fromText(statement.text(0)), statement.text(1), statement.text(2)});
    return rows;
}

// MIN over no rows still yields one NULL row, which gives nothing; so does text that
// EventTime::fromText cannot read.
std::optional<QDateTime> EventStore::firstFinishFrom(const QDateTime& near) const
{
    StoreStatement statement(m_connection, QStringLiteral("SELECT MIN(Finish) FROM Events "
                                                          "WHERE Finish >= ? AND Type IN (0, 2)"));
    statement.bind(1, EventTime::toText(EventTime::toSeconds(near)));
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    const QDateTime first = EventTime::fromText(statement.text(0));
    if (!first.isValid())
        return std::nullopt;
    return first;
}

// Bit 2 of Options is the reminder flag, and type 3 rows never remind. The bound is inclusive
// while nextReminderAfter looks strictly later, so a reminder due exactly at now is found only
// here.
std::vector<CalendarEvent> EventStore::dueReminders(const QDateTime& now) const
{
    return selectEvents(QStringLiteral("WHERE (Options & 2) != 0 AND Type != 3 AND "
                                       "ReminderDate IS NOT NULL AND ReminderDate <= ?"),
                        {EventTime::toText(EventTime::toSeconds(now))});
}

std::optional<QDateTime> EventStore::nextReminderAfter(const QDateTime& now) const
{
    StoreStatement statement(m_connection,
                             QStringLiteral("SELECT MIN(ReminderDate) FROM Events "
                                            "WHERE (Options & 2) != 0 AND Type != 3 AND "
                                            "ReminderDate > ?"));
    statement.bind(1, EventTime::toText(EventTime::toSeconds(now)));
    if (!statement.step() || statement.isNull(0))
        return std::nullopt;
    const QDateTime next = EventTime::fromText(statement.text(0));
    if (!next.isValid())
        return std::nullopt;
    return next;
}

// Both dates pass through nullableText, so an invalid occurrenceStart is stored the same way as an
// invalid due.
void EventStore::setReminder(qint64 id, const QDateTime& due, const QDateTime& occurrenceStart)
{
    transaction([&] {
        StoreStatement statement(m_connection, QStringLiteral("UPDATE Events SET ReminderDate = ?, "
                                                              "ActualStart = ? WHERE ID = ?"));
        statement.bind(1, nullableText(due));
        statement.bind(2, nullableText(occurrenceStart));
        statement.bind(3, id);
        statement.step();
    });
}

bool EventStore::hasColumn(const char* name) const
{
    StoreStatement statement(m_connection, QStringLiteral("PRAGMA table_info(Events)"));
    while (statement.step())
        if (statement.text(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Without OriginalStart, the new column, the UID column that transaction adds and every rewrite
// land in one commit, and a failure goes on to openFile. The version is noted afterwards so the
// first adoptForeignRows does not scan again.
void EventStore::upgrade()
{
    m_hasUid = hasColumn("UID");
    if (!hasColumn("OriginalStart")) {
        // Without the key the calendar cannot tell its occurrences apart.
        // The transaction adds the UID column too.
        qCInfo(lcOrganizer) << "keying the changed and deleted occurrences by their start";
        transaction([&] {
            m_connection.exec("ALTER TABLE Events ADD COLUMN OriginalStart TEXT");
            // This runs after the ALTER because both the exception query and kColumns name
            // OriginalStart.
            apply(adoption());
        });
        m_seenDataVersion = dataVersion();
        return;
    }
    // Rows in another form are still read right, only compared wrongly in
    // SQL, and a missing UID reads empty: a file that cannot be written now
    // (read-only, busy) still opens.
    try {
        // The empty body leaves adding the UID column as the transaction's only work. On failure
        // m_hasUid stays false, and transaction retries with the first change.
        if (!m_hasUid)
            transaction([] {});
        adoptForeignRows();
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "rows written by another program stay as they are:"
                               << error.what();
    }
}

// The select runs inside the transaction, after the UID column may have been added, so its WHERE
// can name UID. Rows that selectEvents drops for unreadable dates get no UID.
void EventStore::assignUids()
{
    transaction([&] {
        for (CalendarEvent& event : selectEvents(
                 QStringLiteral("WHERE Type IN (0, 1) AND (UID IS NULL OR UID = '')"), {})) {
            StoreStatement statement(m_connection,
                                     QStringLiteral("UPDATE Events SET UID = ? WHERE ID = ?"));
            statement.bind(1, newUid());
            statement.bind(2, event.id);
            statement.step();
        }
    });
}

void EventStore::adoptForeignRows()
{
    // Only when another program has written since the last look, and only
    // then written to when there is something to adopt.
    const qint64 version = dataVersion();
    if (version == m_seenDataVersion)
        return;
    if (!adoption().empty())
        transaction([&] { apply(adoption()); });
    m_seenDataVersion = version;
}

qint64 EventStore::dataVersion() const
{
    StoreStatement statement(m_connection, QStringLiteral("PRAGMA data_version"));
    return statement.step() ? statement.integer(0) : 0;
}

// NULL NOT GLOB is NULL, so a row is selected only for a non-null time outside the stored form.
// Each column is then tested alone, and only text that EventTime::fromText reads is rewritten.
std::vector<EventStore::Rewrite> EventStore::adoption() const
{
    std::vector<Rewrite> rewrites;
    // Times in another ISO 8601 form (as scripts write them), in the stored
    // form, so that comparing texts compares moments; what cannot be read is
    // left as it is.
    QStringList columns;
    QStringList foreign;
    for (const char* column : kTimeColumns) {
        columns << QString::fromLatin1(column);
        foreign << QStringLiteral("%1 NOT GLOB %2")
                       .arg(QString::fromLatin1(column), QString::fromLatin1(kStoredFormGlob));
    }
    StoreStatement select(m_connection, QStringLiteral("SELECT ID, %1 FROM Events WHERE %2")
                                            .arg(columns.join(QStringLiteral(", ")),
                                                 foreign.join(QStringLiteral(" OR "))));
    while (select.step())
        for (int i = 0; i < int(std::size(kTimeColumns)); ++i) {
            // Result column i + 1 is kTimeColumns[i], because the ID comes first.
            const QString text = select.text(i + 1);
            if (text.isNull() || EventTime::isStoredForm(text))
                continue;
            const QDateTime value = EventTime::fromText(text);
            if (value.isValid())
                rewrites.push_back({select.integer(0), kTimeColumns[i], EventTime::toText(value)});
        }

    // Changed and deleted occurrences named by number only: the start their
    // series gives that number. One past the series' end stays unkeyed.
    for (const CalendarEvent& row :
         selectEvents(QStringLiteral("WHERE ") + QLatin1String(kUnkeyedExceptions), {})) {
        // An exception whose parent is missing or is not a series keeps its number only.
        const auto series = find(row.parentId);
        if (!series || series->type != EventType::Series)
            continue;
        if (const auto start = occurrenceStartAt(*series, row.recurrenceIndex))
            rewrites.push_back({row.id, "OriginalStart", EventTime::toText(*start)});
    }
    return rewrites;
}

// The column name is pasted into the SQL, and adoption takes it only from kTimeColumns or
// OriginalStart. Both callers run this inside a transaction, so all rewrites commit together.
void EventStore::apply(const std::vector<Rewrite>& rewrites)
{
    for (const Rewrite& rewrite : rewrites) {
        StoreStatement update(m_connection, QStringLiteral("UPDATE Events SET %1 = ? WHERE ID = ?")
                                                .arg(QString::fromLatin1(rewrite.column)));
        update.bind(1, rewrite.text);
        update.bind(2, rewrite.id);
        update.step();
    }
    if (!rewrites.empty())
        qCInfo(lcOrganizer) << "adopted" << rewrites.size()
                            << "times written in another form or by number";
}
