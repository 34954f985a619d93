/*
 * Exercises EventStore on in-memory and on-disk SQLite databases: every column surviving a round
 * trip, refusal of files that are not organizer databases, lock conflicts, unreadable rows, the
 * one-transaction update of old-form databases, the ISO date-time forms EventTime reads, and rows
 * written by other programs. A second raw sqlite3 connection plays the other program, holding
 * BEGIN EXCLUSIVE or BEGIN IMMEDIATE locks or inserting rows behind the store's back. queryText
 * and execOnFile read and write the file directly, so assertions see what was really stored. Tests
 * whose results depend on local wall-clock conversion pin Europe/Berlin through ScopedTimeZone.
 */
#include "organizer/EventStore.h"

#include "organizer/Occurrences.h"
#include "tests/organizer/TestDatabase.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Local times in March 2024, a month fixed so the weekday arithmetic below holds: 12 March is a
// Tuesday.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

// Every field gets a non-default value, so a column lost by insert or find shows up as a mismatch
// in the round trip.
CalendarEvent sample()
{
    CalendarEvent event;
    event.start = at(12, 9);
    event.finish = at(12, 10, 30);
    event.caption = QStringLiteral("Zahnarzt – Kontrolle");
    event.message = QStringLiteral("line one\nline two");
    event.location = QStringLiteral("Room 4");
    event.type = EventType::Series;
    event.options = EventOption::AllDay | EventOption::ReminderOn;
    event.labelColor = 0x3366cc;
    event.recurrenceInfo = QStringLiteral("FREQ=WEEKLY;BYDAY=TU");
    event.reminderDate = at(12, 8, 45);
    event.reminderMinutes = 15;
    event.actualStart = at(12, 9);
    return event;
}

TEST(EventStoreTest, RoundTripsEveryColumnAndRemovesSeriesWithOccurrences)
{
    EventStore store = EventStore::openInMemory();
    CalendarEvent series = sample();
    const qint64 id = store.insert(series);
    CalendarEvent deleted;
    // The series repeats each Tuesday from 12 March, so index 0 is 12 March, 1 is 19 March and 2
    // is 26 March, the day given here.
    deleted.type = EventType::DeletedOccurrence;
    deleted.parentId = id;
    deleted.recurrenceIndex = 2;
    deleted.start = at(26, 9);
    deleted.finish = at(26, 10, 30);
    store.insert(deleted);
    CalendarEvent other;
    other.start = at(13, 9);
    other.finish = at(13, 10);
    store.insert(other);

    const auto read = store.find(id);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->start, series.start);
    EXPECT_EQ(read->finish, series.finish);
    EXPECT_EQ(read->caption, series.caption);
    EXPECT_EQ(read->message, series.message);
    EXPECT_EQ(read->location, series.location);
    EXPECT_EQ(read->type, EventType::Series);
    EXPECT_TRUE(read->allDay());
    EXPECT_TRUE(read->reminderOn());
    EXPECT_EQ(read->labelColor, 0x3366cc);
    EXPECT_EQ(read->recurrenceInfo, series.recurrenceInfo);
    EXPECT_EQ(read->reminderDate, series.reminderDate);
    EXPECT_EQ(read->actualStart, series.actualStart);

    // Deleted occurrences never count as upcoming, and a series counts by
    // its next occurrence, not by its row.
    const auto window = store.finishWindow(at(1, 0), at(31, 0), 10);
    // Only `other` comes back, by its 10:00 finish on 13 March; neither the deleted occurrence nor
    // the series row is listed.
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].finish, at(13, 10));

    // Removing the series also takes the deleted occurrence that names it as parent; the single
    // remaining row proves it.
    store.remove(id);
    const auto rest = store.all();
    ASSERT_EQ(rest.size(), 1u);
    // insert wrote the new id back into `other`, which is why it can be compared here.
    EXPECT_EQ(rest[0].id, other.id);
}

TEST(EventStoreTest, OpenRefusesWhatIsNotAnOrganizerDatabase)
{
    TestFolder folder;
    // A path with no file behind it is an error, not a new empty database.
    EXPECT_THROW(EventStore::openFile(folder.filePath("Organaizer.db")), StoreError);
    folder.write("junk.db", "this is not a database at all, just some text");
    EXPECT_THROW(EventStore::openFile(folder.filePath("junk.db")), StoreError);
    sqlite3* db = nullptr;
    // A real SQLite file with an Events table whose columns are not the organizer's is still
    // refused, so the check goes beyond the table's name.
    sqlite3_open(QFile::encodeName(folder.filePath("other.db")).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE Events (ID INTEGER, Start TEXT)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_THROW(EventStore::openFile(folder.filePath("other.db")), StoreError);
    // The missing file is never created behind the user's back.
    EXPECT_FALSE(QFile::exists(folder.filePath("Organaizer.db")));
}

TEST(EventStoreTest, LockedDatabaseIsReportedAndLeavesDataIntact)
{
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // The other connection lays down the schema, so the store opens an existing organizer database
    // as it would in normal use.
    sqlite3_exec(other, EventStore::schemaSql().toUtf8().constData(), nullptr, nullptr, nullptr);

    EventStore store = EventStore::openFile(path);
    // A short busy timeout makes the blocked insert give up quickly instead of stalling the test.
    store.setBusyTimeout(20);
    CalendarEvent first = sample();
    store.insert(first);

    // The exclusive transaction on the other connection blocks every write from the store until
    // its COMMIT.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    CalendarEvent second = sample();
    try {
        store.insert(second);
        FAIL() << "insert into a locked database succeeded";
    } catch (const StoreError& error) {
        // The error must name the conflict ("in use") rather than give a bare SQLite code.
        EXPECT_NE(std::string(error.what()).find("in use"), std::string::npos) << error.what();
    }
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Once the other program lets go, changes go through again.
    store.insert(second);
    EXPECT_EQ(store.all().size(), 2u);
}

TEST(EventStoreTest, UnreadableRowsAreSkippedNotFatal)
{
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, EventStore::schemaSql().toUtf8().constData(), nullptr, nullptr, nullptr);
    // The first row's start cannot be read at all; the second has a short-form start, a finish an
    // hour before it, a binary caption, an unknown type and a negative label colour.
    sqlite3_exec(db,
                 "INSERT INTO Events (Start, Finish, Caption, Type, LabelColor) VALUES "
                 "('garbage', '2024-03-12 10:00:00', 'bad', 1, 'red'),"
                 "('2024-03-12 09:00', '2024-03-12 08:00:00', x'00ff', 77, -5)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    EventStore store = EventStore::openFile(path);
    const auto events = store.all();
    // Only the second row survives: the unreadable start drops the first, while the second's other
    // oddities are tolerated.
    ASSERT_EQ(events.size(), 1u);
    // The unknown type 77 is read as a single event.
    EXPECT_EQ(events[0].type, EventType::Single);
    // A finish before the start is read as a zero-length event.
    EXPECT_EQ(events[0].finish, events[0].start);
}

TEST(EventStoreTest, OldDatabaseIsBroughtUpToDateInOneTransaction)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    // A weekly series of six Tuesdays from 12 March 2024; its second
    // occurrence (19 March) moved to 14:00, its fourth (2 April) deleted, one
    // deleted past its end; and rows written by scripts in other ISO forms.
    ASSERT_TRUE(createOldFormDatabase(
        path, "INSERT INTO Events (ID, Start, Finish, Caption, Type, RecurrenceInfo) VALUES "
              "(1, '2024-03-12 09:00:00', '2024-03-12 10:00:00', 'Team', 1, "
              "'FREQ=WEEKLY;COUNT=6');"
              "INSERT INTO Events (ID, Start, Finish, Caption, Type, ParentID, RecurrenceIndex) "
              "VALUES (2, '2024-03-19 14:00:00', '2024-03-19 15:00:00', 'Team moved', 2, 1, 1),"
              "(3, '2024-04-02 09:00:00', '2024-04-02 10:00:00', 'Team', 3, 1, 3),"
              "(4, '2024-06-04 09:00:00', '2024-06-04 10:00:00', 'Team', 3, 1, 9);"
              "INSERT INTO Events (ID, Start, Finish, Caption) VALUES "
              "(5, '2024-03-13T08:00:00', '2024-03-13T08:30', 'Script'),"
              "(6, '2024-03-14 07:00', '2024-03-14T06:15:00Z', 'Zulu'),"
              "(7, 'soon', '2024-03-15 10:00:00', 'Unreadable');"));

    // The update stops half way (a trigger refuses the rewrite of the times):
    // the file is left exactly as it was.
    ASSERT_TRUE(execOnFile(path, "CREATE TRIGGER Refuse BEFORE UPDATE OF Start ON Events "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    // Rewriting row 5's start fires the trigger, and the whole update fails with it.
    EXPECT_THROW(EventStore::openFile(path), StoreError);
    // Rolled back entirely: the OriginalStart column the update adds is gone again, and row 5
    // keeps its T-form text.
    EXPECT_TRUE(queryText(path, "SELECT name FROM pragma_table_info('Events') "
                                "WHERE name = 'OriginalStart'")
                    .isNull());
    EXPECT_EQ(queryText(path, "SELECT Start FROM Events WHERE ID = 5"),
              QStringLiteral("2024-03-13T08:00:00"));
    ASSERT_TRUE(execOnFile(path, "DROP TRIGGER Refuse"));

    EventStore store = EventStore::openFile(path);
    // Raw column text after the update: row 2's original start is its slot in the series, 19 March
    // at the series' 09:00, not its moved 14:00; row 3's index 3 gives 12 March plus three weeks,
    // 2 April; row 6's 06:15Z finish becomes 07:15 because Berlin is UTC+1 until the end of March;
    // row 7 keeps its unreadable text, and no row is lost.
    const struct
    {
        const char* sql;
        const char* expected;
    } stored[] = {
        {"SELECT OriginalStart FROM Events WHERE ID = 2", "2024-03-19 09:00:00"},
        {"SELECT OriginalStart FROM Events WHERE ID = 3", "2024-04-02 09:00:00"},
        {"SELECT RecurrenceIndex FROM Events WHERE ID = 3", "3"},
        {"SELECT Start || '|' || Finish FROM Events WHERE ID = 5",
         "2024-03-13 08:00:00|2024-03-13 08:30:00"},
        {"SELECT Start || '|' || Finish FROM Events WHERE ID = 6",
         "2024-03-14 07:00:00|2024-03-14 07:15:00"},
        {"SELECT Start FROM Events WHERE ID = 7", "soon"},
        {"SELECT COUNT(*) FROM Events", "7"},
    };
    for (const auto& row : stored)
        EXPECT_EQ(queryText(path, row.sql), QString::fromLatin1(row.expected)) << row.sql;
    // The one past the series' end names no occurrence and stays unkeyed.
    EXPECT_TRUE(queryText(path, "SELECT OriginalStart FROM Events WHERE ID = 4").isNull());

    // The calendar shows what the old version showed.
    std::vector<QString> shown;
    // COUNT=6 gives 12, 19 and 26 March and 2, 9 and 16 April; 19 March shows as the moved
    // occurrence, 2 April is gone, and the unreadable row 7 shows nowhere.
    for (const Occurrence& occurrence :
         occurrencesBetween(store.all(), QDateTime(QDate(2024, 3, 11), QTime(0, 0)),
                            QDateTime(QDate(2024, 5, 1), QTime(0, 0))))
        shown.push_back(EventTime::toText(occurrence.start) + QLatin1Char(' ') +
                        occurrence.event.caption);
    const std::vector<QString> expected = {
        "2024-03-12 09:00:00 Team",       "2024-03-13 08:00:00 Script", "2024-03-14 07:00:00 Zulu",
        "2024-03-19 14:00:00 Team moved", "2024-03-26 09:00:00 Team",   "2024-04-09 09:00:00 Team",
        "2024-04-16 09:00:00 Team"};
    EXPECT_EQ(shown, expected);
}

TEST(EventStoreTest, ReadsTheCommonIsoFormsOfADateTime)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    // December in Berlin is UTC+1, so 04:23Z, 06:23+02:00 and 00:23-04:00 all land on this 05:23
    // local time.
    const QDateTime morning(QDate(2026, 12, 13), QTime(5, 23));
    // The cases expecting exactly 05:23:00 show that a fraction of a second is dropped and
    // surrounding spaces are ignored; 24:00 rolls over into the next day, and 29 March 2026 is the
    // last Sunday of March, when Berlin's clocks jump from 02:00 to 03:00.
    const struct
    {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"2026-12-13 05:23:00", morning},
        {"2026-12-13T05:23:00", morning},
        {"2026-12-13T05:23", morning},
        {" 2026-12-13 05:23 ", morning},
        {"2026-12-13T05:23:00.750", morning},
        {"20261213T052300", morning},
        {"2026-12-13T04:23:00Z", morning},
        {"2026-12-13T06:23:00+02:00", morning},
        {"2026-12-13T00:23:00-0400", morning},
        {"2026-12-13", QDateTime(QDate(2026, 12, 13), QTime(0, 0))},
        {"2026-12-13T24:00", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
        // The hour skipped in spring: moved forward by the gap.
        {"2026-03-29 02:30:00", QDateTime(QDate(2026, 3, 29), QTime(3, 30))},
        {"", QDateTime()},
        {"13.12.2026 05:23", QDateTime()},
        {"2026-13-01 00:00", QDateTime()},
        {"2026-12-13T25:00", QDateTime()},
        {"2026-12-13 05:23:00 tomorrow", QDateTime()},
        // Past what the stored form can hold.
        {"9999-12-31T23:59:59-14:00", QDateTime()},
    };
    for (const auto& test : cases) {
        const QDateTime read = EventTime::fromText(QString::fromLatin1(test.text));
        EXPECT_EQ(read, test.expected) << test.text;
        EXPECT_EQ(read.isValid(), test.expected.isValid()) << test.text;
    }
}

TEST(EventStoreTest, RowsInAnotherIsoFormCompareAsMoments)
{
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    ASSERT_TRUE(createOrganizerDatabase(path));
    // Written by a script: passed at 05:23, so not upcoming at 06:00 (as
    // text it sorts after every blank-form time of the day).
    ASSERT_TRUE(execOnFile(path, "INSERT INTO Events (Start, Finish, Caption) VALUES "
                                 "('2026-12-13T05:00:00', '2026-12-13T05:23:00', 'Passed'),"
                                 "('2026-12-13 09:00:00', '2026-12-13 10:00:00', 'Blank'),"
                                 "('2026-12-13T08:00', '2026-12-13T09:30', 'Script');"));
    // 'Passed' ended at 05:23 and is left out; Script's 09:30 finish comes before Blank's 10:00,
    // so the window is ordered by moment.
    const QDateTime now(QDate(2026, 12, 13), QTime(6, 0));
    EventStore store = EventStore::openFile(path);
    const auto captions = [&] {
        std::vector<QString> result;
        for (const UpcomingRow& row : store.finishWindow(now, now.addDays(1), 10))
            result.push_back(row.caption);
        return result;
    };
    EXPECT_EQ(captions(), (std::vector<QString>{"Script", "Blank"}));
    // The earliest finish after 06:00 is Script's 09:30.
    EXPECT_EQ(store.firstFinishFrom(now), QDateTime(QDate(2026, 12, 13), QTime(9, 30)));

    // Rows another program writes while the store is open are adopted at the
    // next look: a reminder in the other form is due on time, not a day late.
    ASSERT_TRUE(execOnFile(path, "INSERT INTO Events (Start, Finish, Caption, Options, "
                                 "ReminderDate) VALUES ('2026-12-13T07:00:00', "
                                 "'2026-12-13T07:30:00', 'Later', 2, '2026-12-13T06:45:00');"));
    // adoptForeignRows rewrites the new row into the store's own form, which the ReminderDate
    // query below reads back.
    store.adoptForeignRows();
    // Later finishes at 07:30, ahead of both others.
    EXPECT_EQ(captions(), (std::vector<QString>{"Later", "Script", "Blank"}));
    // 44 minutes after 06:00 is 06:44, one minute before the 06:45 reminder; at 45 minutes it is
    // due exactly.
    EXPECT_TRUE(store.dueReminders(now.addSecs(44 * 60)).empty());
    ASSERT_EQ(store.dueReminders(now.addSecs(45 * 60)).size(), 1u);
    EXPECT_EQ(queryText(path, "SELECT ReminderDate FROM Events WHERE Caption = 'Later'"),
              QStringLiteral("2026-12-13 06:45:00"));
}

// Warnings logged while it lives.
class WarningLog
{
public:
    // The list is static because a Qt message handler is a plain function with no object to reach;
    // clearing it here makes each new log start empty, so only one log should be alive at a time.
    WarningLog() { s_lines.clear(), m_previous = qInstallMessageHandler(&record); }
    // Puts back whatever handler was installed before, so logs must end in the reverse order of
    // their creation.
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    // Only warnings are kept; the previous handler is not called, so messages caught here are not
    // printed.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_lines << text;
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST(EventStoreTest, DatabaseThatCannotBeWrittenNowStillOpens)
{
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    ASSERT_TRUE(createOrganizerDatabase(path));
    // A deleted occurrence past its series' end names no occurrence: there is
    // nothing to adopt, so nothing is written at all.
    ASSERT_TRUE(execOnFile(path, "INSERT INTO Events (ID, Start, Finish, Type, RecurrenceInfo) "
                                 "VALUES (1, '2024-03-12 09:00:00', '2024-03-12 10:00:00', 1, "
                                 "'FREQ=DAILY;COUNT=2');"
                                 "INSERT INTO Events (Start, Finish, Type, ParentID, "
                                 "RecurrenceIndex) VALUES ('2024-03-20 09:00:00', "
                                 "'2024-03-20 10:00:00', 3, 1, 8);"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock but still allows reads, so the store can read yet
    // cannot write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        WarningLog log;
        // COUNT=2 gives indices 0 and 1, so the deleted row's index 8 lies past the end; with
        // nothing to update, no write is tried and no warning is logged.
        EXPECT_EQ(EventStore::openFile(path).all().size(), 2u);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(QLatin1Char('\n')).toStdString();
    }
    // A row in the other form cannot be rewritten while another program
    // writes: the database opens all the same, the row read right.
    ASSERT_EQ(sqlite3_exec(other,
                           "INSERT INTO Events (Start, Finish, Caption) VALUES "
                           "('2024-03-13T08:00', '2024-03-13T09:00', 'Script')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The committed T-form row is visible to the store, but the renewed lock keeps the store from
    // rewriting it.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    WarningLog log;
    EventStore store = EventStore::openFile(path);
    EXPECT_EQ(log.lines().size(), 2) << "the busy write and the rows left as they are";
    // Ids 1 and 2 went to the series and its deleted occurrence, so the script's row is 3.
    const auto script = store.find(3);
    ASSERT_TRUE(script.has_value());
    // Read correctly from its T form even though it stays unrewritten.
    EXPECT_EQ(script->start, QDateTime(QDate(2024, 3, 13), QTime(8, 0)));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the other program is done, the next look adopts the row.
    store.adoptForeignRows();
    // Now stored in the space-separated form with seconds.
    EXPECT_EQ(queryText(path, "SELECT Start FROM Events WHERE ID = 3"),
              QStringLiteral("2024-03-13 08:00:00"));
}

TEST(EventStoreTest, DatabaseWithoutUidsGetsThemWhenItCanBeWritten)
{
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    // The table as the version before UIDs made it, with a row in it.
    ASSERT_TRUE(createOrganizerDatabase(path));
    // Dropping the UID column recreates the earlier table shape before the store opens the file.
    ASSERT_TRUE(execOnFile(path, "ALTER TABLE Events DROP COLUMN UID;"
                                 "INSERT INTO Events (Start, Finish, Caption) VALUES "
                                 "('2024-03-12 09:00:00', '2024-03-12 10:00:00', 'Old')"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    // The lock is taken before opening, so the column cannot be added at open and that step is put
    // off.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Busy at the open: it opens all the same, without UIDs.
    EventStore store = EventStore::openFile(path);
    store.setBusyTimeout(50);
    ASSERT_EQ(store.all().size(), 1u);
    // Without the column, every event reads with an empty uid.
    EXPECT_TRUE(store.all()[0].uid.isEmpty());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The first change adds the column.
    CalendarEvent event;
    event.start = at(13, 9);
    event.finish = at(13, 10);
    // The first write after the lock is released adds the column and gives the new event a UID,
    // written back into `event`.
    store.insert(event);
    EXPECT_EQ(store.find(event.id)->uid, event.uid);
    EXPECT_FALSE(event.uid.isEmpty());
    // assignUids gives the old row one as well, so there are two distinct values.
    store.assignUids();
    EXPECT_EQ(queryText(path, "SELECT COUNT(DISTINCT UID) FROM Events"), "2");
}

} // namespace
