// iCalendar files in and out of the organizer: our own rich calendar round
// trip, files shaped like those the big calendar programs write, and files
// that are broken.
#include "organizer/CalendarExport.h"
#include "organizer/CalendarImport.h"
#include "organizer/EventStore.h"
#include "organizer/IcsReader.h"
#include "organizer/IcsWriter.h"
#include "organizer/Occurrences.h"
#include "organizer/Reminders.h"
#include "tests/organizer/QStringPrinter.h"
#include "tests/organizer/TestDatabase.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <libical/ical.h>

namespace {

// One fixed moment handed to every import, export and snooze, so results do not depend on the real
// clock.
const QDateTime kNow(QDate(2024, 3, 10), QTime(12, 0));

QString fixture(const char* name)
{
    return QStringLiteral(LF_ORGANIZER_FIXTURES "/ics/") + QLatin1String(name);
}

QByteArray fixtureBytes(const char* name)
{
    QFile file(fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Produces text such as "all-day reminder 1440" or "label 3366cc": the colour is printed as six
// zero-padded hex digits, and a zero colour prints nothing.
QString flags(const CalendarEvent& row)
{
    QStringList flags;
    if (row.allDay())
        flags << QStringLiteral("all-day");
    if (row.reminderOn())
        flags << QStringLiteral("reminder %1").arg(row.reminderMinutes);
    if (row.labelColor)
        flags << QStringLiteral("label %1").arg(row.labelColor, 6, 16, QLatin1Char('0'));
    return flags.join(QLatin1Char(' '));
}

// The calendar as lines a person can read: each event with its times, texts,
// flags and rule, and under a series its changed and deleted occurrences.
QStringList dump(const EventStore& store)
{
    QStringList lines;
    const std::vector<CalendarEvent> rows = store.all();
    for (const CalendarEvent& row : rows) {
        // Child rows are printed only under their parent, by the inner loop below.
        if (row.parentId != 0)
            continue;
        // Newlines in the message become "/" so each event stays on one line and lists compare
        // line by line.
        lines << QStringLiteral("%1 - %2 | %3 | %4 | %5 | %6 | %7")
                     .arg(EventTime::toText(row.start), EventTime::toText(row.finish), row.caption,
                          row.location, QString(row.message).replace(QLatin1Char('\n'), "/"),
                          flags(row), row.recurrenceInfo);
        // Scanning every row keeps a series' exceptions in store order under that series.
        for (const CalendarEvent& exception : rows) {
            if (exception.parentId != row.id)
                continue;
            // A deleted occurrence shows only the slot it removes; a changed one shows its slot
            // and then its new content.
            if (exception.type == EventType::DeletedOccurrence)
                lines << QStringLiteral("  deleted %1 #%2")
                             .arg(EventTime::toText(exception.originalStart))
                             .arg(exception.recurrenceIndex);
            else
                lines << QStringLiteral("  changed %1 #%2 to %3 - %4 | %5 | %6 | %7 | %8")
                             .arg(EventTime::toText(exception.originalStart))
                             .arg(exception.recurrenceIndex)
                             .arg(EventTime::toText(exception.start),
                                  EventTime::toText(exception.finish), exception.caption,
                                  exception.location,
                                  QString(exception.message).replace(QLatin1Char('\n'), "/"),
                                  flags(exception));
        }
    }
    return lines;
}

// Parses and applies in memory with kNow, without a file.
ImportReport importBytes(EventStore& store, const QByteArray& bytes)
{
    return CalendarImport::apply(store, IcsReader::read(bytes), kNow);
}

std::string joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

TEST(IcsTest, RichCalendarComesInAndGoesOutWithNothingLost)
{
    // Berlin is pinned because the fixture's TZID times and the dump's local text depend on it.
    const ScopedTimeZone berlin("Europe/Berlin");
    EventStore store = EventStore::openInMemory();
    const ImportReport first = importBytes(store, fixtureBytes("rich.ics"));
    EXPECT_EQ(first.summary(), QStringLiteral("5 events imported")) << joined(first.notes);
    const QStringList imported = dump(store);
    // Weekly on Monday and Wednesday from Monday 11 March gives 11 March #0, 13 #1, 18 #2, 20 #3
    // and 25 #4, matching the deleted and changed lines; 1440 minutes is a reminder one day ahead;
    // the trip's 4 April finish is the exclusive end of three days.
    const QStringList expected = {
        "2024-03-11 09:30:00 - 2024-03-11 09:45:00 | Stand-up | Room 4 | Yesterday, today, "
        "blockers./Keep it short. | reminder 10 | FREQ=WEEKLY;UNTIL=20240630T235959;BYDAY=MO,WE",
        "  deleted 2024-03-20 09:30:00 #3",
        "  changed 2024-03-25 09:30:00 #4 to 2024-03-25 11:00:00 - 2024-03-25 11:30:00 | "
        "Stand-up (moved) | Room 7 | After the all-hands. | ",
        "2024-03-12 08:00:00 - 2024-03-12 09:00:00 | Workshop slot |  |  |  | "
        "FREQ=DAILY;COUNT=4;BYHOUR=8,14",
        "2024-03-14 14:00:00 - 2024-03-14 15:00:00 | Dentist |  | Bring the card. | reminder 60 | ",
        "2024-03-18 00:00:00 - 2024-03-19 00:00:00 | Ada's birthday |  |  | all-day reminder 1440 "
        "| FREQ=YEARLY",
        "2024-04-01 00:00:00 - 2024-04-04 00:00:00 | Easter trip | Lake Constance |  | all-day | ",
    };
    EXPECT_EQ(imported, expected) << joined(imported);

    // A rule the recurrence dialog cannot show is kept and expanded as written.
    std::vector<QString> workshop;
    // COUNT=4 counts occurrences, not days: with BYHOUR=8,14 the four occurrences fall on two
    // days.
    for (const Occurrence& occurrence :
         occurrencesBetween(store.all(), QDateTime(QDate(2024, 3, 12), QTime(0, 0)),
                            QDateTime(QDate(2024, 3, 20), QTime(0, 0))))
        if (occurrence.event.caption == QLatin1String("Workshop slot"))
            workshop.push_back(EventTime::toText(occurrence.start));
    EXPECT_EQ(workshop, (std::vector<QString>{"2024-03-12 08:00:00", "2024-03-12 14:00:00",
                                              "2024-03-13 08:00:00", "2024-03-13 14:00:00"}));

    // Out, and in again: to a fresh calendar nothing is lost, to the same
    // one nothing changes.
    TestFolder folder;
    const QString path = folder.filePath("out.ics");
    const ExportResult written = CalendarExport::exportFile(store, path, kNow);
    ASSERT_TRUE(written.error.isEmpty()) << written.error.toStdString();
    // Five though the store holds seven rows: the deleted and changed occurrences are not counted
    // as events.
    EXPECT_EQ(written.events, 5);
    const QByteArray exported = folder.read("out.ics");
    EventStore fresh = EventStore::openInMemory();
    EXPECT_EQ(CalendarImport::importFile(fresh, path, kNow).summary(),
              QStringLiteral("5 events imported"));
    EXPECT_EQ(dump(fresh), imported) << exported.toStdString();
    // Imported into the store it came from, all five are matched by UID and nothing changes.
    EXPECT_EQ(CalendarImport::importFile(store, path, kNow).summary(),
              QStringLiteral("No events imported, 5 unchanged"));

    // The export is valid iCalendar and keeps its UIDs from one export to the next.
    icalcomponent* parsed = icalparser_parse_string(exported.constData());
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(icalcomponent_count_errors(parsed), 0) << exported.toStdString();
    icalcomponent_free(parsed);
    // The stored rule's local UNTIL of 23:59:59 on 30 June is written in UTC; Berlin is UTC+2 in
    // June, which gives 21:59:59Z.
    for (const char* uid : {"UID:standup@fixture", "UID:holiday-2024@fixture", "TZID=Europe/Berlin",
                            "BEGIN:VTIMEZONE", "RECURRENCE-ID;TZID=Europe/Berlin:20240325T093000",
                            "EXDATE;TZID=Europe/Berlin:20240320T093000",
                            "DTSTART;VALUE=DATE:20240401", "UNTIL=20240630T215959Z"})
        EXPECT_TRUE(exported.contains(uid)) << uid;
    const ExportResult again =
        CalendarExport::exportFile(store, folder.filePath("again.ics"), kNow);
    EXPECT_EQ(again.events, 5);
    // A second export is byte for byte the same, UIDs included.
    EXPECT_EQ(folder.read("again.ics"), exported);
}

TEST(IcsTest, EventsOfTheCalendarAndOfOtherProgramsGetStableUids)
{
    TestFolder folder;
    const QString path = folder.filePath("Organaizer.db");
    ASSERT_TRUE(createOrganizerDatabase(path));
    // The script's row is written without any UID.
    ASSERT_TRUE(execOnFile(path, "INSERT INTO Events (Start, Finish, Caption) VALUES "
                                 "('2024-03-12 09:00:00', '2024-03-12 10:00:00', 'Script')"));
    EventStore store = EventStore::openFile(path);
    CalendarEvent own;
    own.start = QDateTime(QDate(2024, 3, 13), QTime(9, 0));
    own.finish = own.start.addSecs(3600);
    store.insert(own);
    EXPECT_FALSE(own.uid.isEmpty());
    // Collecting twice must give the same UIDs; the final query shows that collect writes them
    // into the database, which is what keeps them stable.
    const std::vector<IcsEvent> first = CalendarExport::collect(store);
    const std::vector<IcsEvent> second = CalendarExport::collect(store);
    ASSERT_EQ(first.size(), 2u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].event.uid.isEmpty());
        EXPECT_EQ(first[i].event.uid, second[i].event.uid);
    }
    // Events come in store order: the script's row first, the calendar's own event second.
    EXPECT_EQ(first[1].event.uid, own.uid);
    EXPECT_EQ(queryText(path, "SELECT COUNT(*) FROM Events WHERE UID IS NULL"), "0");
}

// One fixture file, the calendar name it should carry, and its expected dump.
struct ShapeCase
{
    const char* file;
    const char* calendarName;
    QStringList expected;
};

TEST(IcsTest, FilesShapedLikeTheBigCalendarProgramsImport)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    const ShapeCase cases[] = {
        {"webmail-export.ics",
         "Family",
         {"2024-03-05 17:00:00 - 2024-03-05 18:30:00 | Swimming \U0001F3CA | Stadtbad Mitte, "
          "Gartenstraße 5, 10115 Berlin | Swimming lessons for Tom. Pick-up at the side entrance, "
          "not the main one; bring the towel and the green bag.//Trainer: +49 30 1234567 | "
          "reminder 30 | FREQ=WEEKLY;UNTIL=20240430T175959;BYDAY=TU",
          "  changed 2024-03-19 17:00:00 #2 to 2024-03-20 18:00:00 - 2024-03-20 19:30:00 | "
          "Swimming \U0001F3CA | Stadtbad Mitte, Gartenstraße 5, 10115 Berlin | Moved because of "
          "the school concert. | ",
          "  deleted 2024-04-02 17:00:00 #4",
          "2024-03-29 00:00:00 - 2024-03-30 00:00:00 | Good Friday |  |  | all-day | "}},
        // The Windows zone's own definition; the alarm 105 minutes before a
        // 90-minute meeting's end is 15 minutes before its start.
        {"office-export.ics",
         "",
         {"2024-03-12 10:00:00 - 2024-03-12 11:30:00 | Finanzrunde | Conference room Nord | "
          "Quarterly numbers. Agenda to follow./ | reminder 15 | FREQ=MONTHLY;COUNT=6;BYDAY=2TU",
          "2024-03-15 00:00:00 - 2024-03-16 00:00:00 | Betriebsausflug |  |  | all-day | "}},
        // Floating time with a duration, an alarm at a fixed moment passed
        // over for the relative one; UTC turned into local time.
        {"phone-export.ics",
         "Home",
         {"2024-03-16 10:00:00 - 2024-03-16 12:00:00 | Flea market |  |  | reminder 45 | ",
          "2024-03-19 17:00:00 - 2024-03-19 18:00:00 | Call with Lisbon |  |  |  | "}},
    };
    // Each file goes into its own empty store so that dumps do not mix.
    for (const ShapeCase& test : cases) {
        EventStore store = EventStore::openInMemory();
        const IcsReading reading = IcsReader::read(fixtureBytes(test.file));
        EXPECT_TRUE(reading.error.isEmpty()) << test.file << reading.error.toStdString();
        // An empty expected name means the file names no calendar.
        EXPECT_EQ(reading.name, QString::fromUtf8(test.calendarName)) << test.file;
        const ImportReport report = CalendarImport::apply(store, reading, kNow);
        EXPECT_TRUE(report.skipped.isEmpty()) << test.file << joined(report.skipped);
        EXPECT_EQ(dump(store), test.expected) << test.file << "\n" << joined(dump(store));
        // Imported again: found by UID, nothing doubled.
        const ImportReport again = CalendarImport::apply(store, reading, kNow);
        EXPECT_EQ(again.imported, 0) << test.file;
        // Lines that start with a digit are top-level events, because exception lines are
        // indented; for webmail, the series and Good Friday come back as two unchanged.
        EXPECT_EQ(again.unchanged, int(test.expected.filter(QRegularExpression("^\\d")).size()))
            << test.file;
    }
}

// A zone definition whose changes repeat every hour is no zone's (and would
// take libical minutes to expand): the system's zone of that name counts.
TEST(IcsTest, AZoneDefinitionThatIsNoZoneGivesWayToTheSystemsZone)
{
    // The bogus definition puts Berlin at +09:00; had it been used, 10:00 would be 01:00Z and
    // 03:00 local in July, not the 10:00 expected below.
    const ScopedTimeZone berlin("Europe/Berlin");
    EventStore store = EventStore::openInMemory();
    const ImportReport report =
        importBytes(store, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//x//y//EN\r\n"
                           "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
                           "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\n"
                           "DTSTART:19700329T020000\r\nRRULE:FREQ=HOURLY;BYMONTH=3;BYDAY=-1SU\r\n"
                           "END:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                           "BEGIN:VEVENT\r\nUID:a@x\r\nDTSTAMP:20240101T000000Z\r\n"
                           "DTSTART;TZID=Europe/Berlin:20240715T100000\r\n"
                           "DTEND;TZID=Europe/Berlin:20240715T110000\r\nSUMMARY:Meeting\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(report.imported, 1);
    EXPECT_EQ(dump(store),
              QStringList{"2024-07-15 10:00:00 - 2024-07-15 11:00:00 | Meeting |  |  |  | "});
}

TEST(IcsTest, BrokenFilesSayWhyAndImportNothing)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    TestFolder folder;
    // 50 MB of events: refused before it is read.
    {
        // 968-byte events are written until the file reaches 50 MiB, far past the 16 MB the reader
        // accepts, so it is refused on size before parsing.
        QFile large(folder.filePath("large.ics"));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        const QByteArray event =
            "BEGIN:VEVENT\r\nUID:x\r\nDTSTART:20240312T090000\r\nSUMMARY:" + QByteArray(900, 'x') +
            "\r\nEND:VEVENT\r\n";
        large.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
        while (large.size() < 50 * 1024 * 1024)
            large.write(event);
        large.write("END:VCALENDAR\r\n");
    }
    // An HTML sign-in page saved as .ics has no BEGIN:VCALENDAR.
    folder.write("html.ics", "<html><body>Please sign in</body></html>");
    const struct
    {
        QString path;
        const char* message;
    } cases[] = {
        {fixture("broken-no-end.ics"),
         "Nothing was imported from \u201cbroken-no-end.ics\u201d: The file is cut short: "
         "BEGIN:VCALENDAR in line 1 is never closed by END:VCALENDAR."},
        {fixture("broken-invalid-date.ics"),
         "No events imported, 1 skipped: \u201cThirteenth month\u201d: its start "
         "\u201c20241345T100000\u201d is no real date"},
        {fixture("broken-secondly.ics"),
         "No events imported, 1 skipped: \u201cTick\u201d: it repeats every second without end"},
        {folder.filePath("large.ics"),
         "Nothing was imported from \u201clarge.ics\u201d: The file is too large (50.0 MB); "
         "calendars of up to 16 MB are read."},
        {folder.filePath("html.ics"),
         "Nothing was imported from \u201chtml.ics\u201d: The file is not an iCalendar "
         "calendar: it has no BEGIN:VCALENDAR."},
        {folder.filePath("missing.ics"),
         "Nothing was imported from \u201cmissing.ics\u201d: No such file or directory"},
    };
    // Whatever the failure, each fresh store must stay empty.
    for (const auto& test : cases) {
        EventStore store = EventStore::openInMemory();
        EXPECT_EQ(CalendarImport::importFile(store, test.path, kNow).summary(),
                  QString::fromUtf8(test.message));
        EXPECT_TRUE(store.all().empty()) << test.path.toStdString();
    }

    // The database refuses the third event: the two before it go too.
    const QString path = folder.filePath("Organaizer.db");
    ASSERT_TRUE(createOrganizerDatabase(path));
    // The trigger refuses only the Dentist, the third event in rich.ics's order.
    ASSERT_TRUE(execOnFile(path, "CREATE TRIGGER Refuse BEFORE INSERT ON Events WHEN "
                                 "NEW.Caption = 'Dentist' BEGIN SELECT RAISE(ABORT, 'disk "
                                 "trouble'); END;"));
    EventStore store = EventStore::openFile(path);
    const ImportReport failed = CalendarImport::importFile(store, fixture("rich.ics"), kNow);
    EXPECT_EQ(failed.summary(), QStringLiteral("Nothing was imported: disk trouble"));
    // The file holds no rows: the import runs as one transaction, so the two events written before
    // the Dentist are rolled back.
    EXPECT_EQ(queryText(path, "SELECT COUNT(*) FROM Events"), "0");
}

TEST(IcsTest, AnEventAlreadyThereIsUpdatedKeepingWhatTheUserSet)
{
    const ScopedTimeZone berlin("Europe/Berlin");
    EventStore store = EventStore::openInMemory();
    QByteArray calendar = fixtureBytes("rich.ics");
    importBytes(store, calendar);
    // The user colours the dentist and snoozes its reminder.
    CalendarEvent dentist = store.all()[2];
    ASSERT_EQ(dentist.caption, QStringLiteral("Dentist"));
    dentist.labelColor = 0xf4a6a6;
    store.update(dentist);
    // The 30-minute snooze moves the reminder to kNow plus 30 minutes, which is checked after the
    // update.
    Reminders::snooze(store, dentist, kNow, 30);

    // The publisher renames the dentist and drops the stand-up's removal.
    calendar.replace("SUMMARY:Dentist", "SUMMARY:Dentist (Dr. Ng)");
    calendar.replace("EXDATE;TZID=Europe/Berlin:20240320T093000\r\n", "");
    const ImportReport report = importBytes(store, calendar);
    // Two updated, the renamed dentist and the stand-up that lost its EXDATE; the other three are
    // unchanged.
    EXPECT_EQ(report.summary(), QStringLiteral("No events imported, 2 updated, 3 unchanged"));
    const auto updated = store.find(dentist.id);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->caption, QStringLiteral("Dentist (Dr. Ng)"));
    // The user's colour and the snoozed reminder survive the publisher's update.
    EXPECT_EQ(updated->labelColor, 0xf4a6a6);
    EXPECT_EQ(updated->reminderDate, kNow.addSecs(30 * 60));
    // Seven rows before (five events plus the stand-up's deleted and changed occurrences), six
    // once the deleted one goes.
    EXPECT_EQ(store.all().size(), 6u) << "one exception fewer, nothing doubled";

    // Only an occurrence, as an invitation's update sends it: it joins its series.
    const QByteArray moved = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\n"
                             "UID:standup@fixture\r\n"
                             "RECURRENCE-ID;TZID=Europe/Berlin:20240327T093000\r\n"
                             "DTSTART;TZID=Europe/Berlin:20240327T100000\r\n"
                             "DTEND;TZID=Europe/Berlin:20240327T101500\r\n"
                             "SUMMARY:Stand-up (late)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // The RECURRENCE-ID names the 27 March 09:30 slot; counting 11 #0, 13 #1, 18 #2, 20 #3 and 25
    // #4 gives #5, and the series counts as updated, not as a newly imported event.
    EXPECT_EQ(importBytes(store, moved).summary(), QStringLiteral("No events imported, 1 updated"));
    EXPECT_TRUE(dump(store).contains(
        "  changed 2024-03-27 09:30:00 #5 to 2024-03-27 10:00:00 - 2024-03-27 10:15:00 | "
        "Stand-up (late) |  |  | "))
        << joined(dump(store));
}

} // namespace
