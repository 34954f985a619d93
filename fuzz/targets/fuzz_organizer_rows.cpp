// The organizer's date-time and recurrence columns as another program may
// have written them: any text.
#include "fuzz/targets/FuzzSupport.h"
#include "organizer/CalendarEvent.h"
#include "organizer/RecurrenceRule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const QString text = QString::fromUtf8(bytesOf(data, size));

    // A time that reads is stored in the stored form, which reads again to
    // the same text.
    const QDateTime moment = EventTime::fromText(text);
    if (moment.isValid()) {
        const QString stored = EventTime::toText(moment);
        if (!EventTime::isStoredForm(stored))
            fuzzFailure("a time read is not written in the stored form");
        if (EventTime::toText(EventTime::fromText(stored)) != stored)
            fuzzFailure("the stored form does not read back as written");
    }

    // A rule that reads is written so that it reads again to the same rule;
    // its occurrences come in order.
    if (const auto rule = RecurrenceRule::fromRRule(text)) {
        const QString written = rule->toRRule();
        const auto again = RecurrenceRule::fromRRule(written);
        if (!again || again->toRRule() != written)
            fuzzFailure("a rule written does not read back as written");
        (void)rule->describe();
        QDateTime previous;
        int visits = 0;
        forEachOccurrence(text, QDateTime(QDate(2024, 3, 31), QTime(2, 30)),
                          [&](int, const QDateTime& start) {
                              if (!start.isValid() || (previous.isValid() && start < previous))
                                  fuzzFailure("occurrences out of order or unreadable");
                              previous = start;
                              return ++visits < 200;
                          });
    }
    return 0;
}
