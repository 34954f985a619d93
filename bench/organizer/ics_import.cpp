// Reading and importing an iCalendar file of a busy calendar (10 years, about
// 8 MB) against libical's bare parse of the same file, the floor any reader
// built on it has.
#include "organizer/CalendarImport.h"
#include "organizer/EventStore.h"
#include "organizer/IcsReader.h"

#include <QDateTime>

#include <benchmark/benchmark.h>
#include <libical/ical.h>

namespace {

// A fixed "now" is passed to the import, so results do not depend on the day the benchmark runs.
const QDateTime kNow(QDate(2024, 3, 11), QTime(10, 0));

// Events as the big calendar services write them: a time zone block, folded
// descriptions, a weekly series with exceptions now and then.
const QByteArray& calendar()
{
    // Built once, on the first call; every later call returns the same bytes.
    static const QByteArray text = [] {
        QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\n"
                         "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
                         "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
                         "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\n"
                         "END:DAYLIGHT\r\nBEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\n"
                         "TZOFFSETTO:+0100\r\nDTSTART:19701025T030000\r\n"
                         "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
                         "END:VTIMEZONE\r\n";
        const QDateTime first(QDate(2015, 1, 5), QTime(9, 0));
        for (int i = 0; i < 20000; ++i) {
            // Each event starts 4 hours after the previous one, plus 0 to 60 minutes by i % 5. For
            // i = 7: 28 h + 30 min after the first, which is 2015-01-06 13:30. Twenty thousand
            // steps of 4 h span about 9 years.
            const QDateTime start = first.addSecs(qint64(i) * 4 * 3600 + (i % 5) * 900);
            const QByteArray stamp = start.toString(QStringLiteral("yyyyMMddTHHmmss")).toLatin1();
            const QByteArray end =
                start.addSecs(3600).toString(QStringLiteral("yyyyMMddTHHmmss")).toLatin1();
            // The DESCRIPTION is folded: the next line starts with a space, so a reader must
            // unfold it, joining "befor" and "e".
            ics += "BEGIN:VEVENT\r\nUID:event-" + QByteArray::number(i) +
                   "@bench\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;TZID=Europe/Berlin:" + stamp +
                   "\r\nDTEND;TZID=Europe/Berlin:" + end + "\r\nSUMMARY:Meeting number " +
                   QByteArray::number(i) + "\r\nLOCATION:Room " + QByteArray::number(i % 40) +
                   "\r\nDESCRIPTION:Agenda: numbers\\, plans and the rest of what needs to be "
                   "said befor\r\n e the quarter ends. Bring the report.\r\n";
            // Every 50th event (400 of the 20000) becomes a weekly series of 30, with the
            // occurrence two weeks after its start excluded and a display alarm.
            if (i % 50 == 0)
                ics += "RRULE:FREQ=WEEKLY;COUNT=30\r\nEXDATE;TZID=Europe/Berlin:" +
                       start.addDays(14).toString(QStringLiteral("yyyyMMddTHHmmss")).toLatin1() +
                       "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\n"
                       "TRIGGER:-PT10M\r\nEND:VALARM\r\n";
            ics += "END:VEVENT\r\n";
        }
        return ics + "END:VCALENDAR\r\n";
    }();
    return text;
}

void libicalParse(benchmark::State& state)
{
    for (auto _ : state) {
        // The parser takes a C string; QByteArray keeps a terminating null after its data.
        icalcomponent* root = icalparser_parse_string(calendar().constData());
        benchmark::DoNotOptimize(root);
        icalcomponent_free(root);
    }
    state.counters["MB"] = double(calendar().size()) / (1024 * 1024);
}

void read(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(IcsReader::read(calendar()));
}

void readAndImport(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh in-memory store for each iteration, so every import starts from an empty store;
        // opening it is timed too.
        EventStore store = EventStore::openInMemory();
        benchmark::DoNotOptimize(CalendarImport::apply(store, IcsReader::read(calendar()), kNow));
    }
}

} // namespace

BENCHMARK(libicalParse)->Unit(benchmark::kMillisecond);
BENCHMARK(read)->Unit(benchmark::kMillisecond);
BENCHMARK(readAndImport)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
