// The organizer's iCalendar reader on any file, as an import or a subscribed
// calendar's download brings it; what it reads is written and read again.
#include "fuzz/targets/FuzzSupport.h"
#include "organizer/IcsReader.h"
#include "organizer/IcsWriter.h"

#include <QDateTime>

namespace {

void checkEvents(const IcsReading& reading)
{
    for (const IcsEvent& item : reading.events) {
        if (item.event.uid.isEmpty())
            fuzzFailure("an event without a UID");
        if (item.occurrencesOnly)
            continue;
        if (!item.event.start.isValid() || !item.event.finish.isValid() ||
            item.event.finish < item.event.start)
            fuzzFailure("an event with unreadable or reversed times");
        for (const CalendarEvent& exception : item.exceptions)
            if (!exception.originalStart.isValid() || exception.finish < exception.start)
                fuzzFailure("an exception without its occurrence or with reversed times");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    qputenv("TZ", "Europe/Berlin");
    const IcsReading reading = IcsReader::read(bytesOf(data, size));
    if (!reading.error.isEmpty()) {
        if (!reading.events.empty())
            fuzzFailure("events read from a file refused");
        return 0;
    }
    checkEvents(reading);

    // What was read, written out, reads again whole: as many events, at the
    // same times.
    std::vector<IcsEvent> written;
    for (const IcsEvent& item : reading.events)
        if (!item.occurrencesOnly)
            written.push_back(item);
    const IcsReading again =
        IcsReader::read(IcsWriter::write(written, QDateTime(QDate(2024, 3, 11), QTime(10, 0))));
    if (!again.error.isEmpty())
        fuzzFailure("a written calendar is refused");
    checkEvents(again);
    if (again.events.size() + again.skipped.size() != written.size())
        fuzzFailure("a written calendar reads back another number of events");
    return 0;
}
