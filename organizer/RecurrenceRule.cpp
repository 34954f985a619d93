/*
 * Converts between RecurrenceRule fields and RRULE text, describes a rule in English, and expands
 * stored RRULE text into occurrence starts with libical. toRRule and fromRRule handle only the
 * parts the dialog edits; readRule and forEachOccurrence take whatever libical parses, after
 * turning numbered weekdays into plain ones where libical misreads them. Expansion runs on
 * floating wall-clock times, caps the search with an UNTIL chosen by frequency and at 100000
 * occurrences, and turns each start back into a QDateTime with EventTime::wallClock. canExpand
 * decides whether forEachOccurrence runs and refuses endless per-second and per-minute rules.
 */
#include "organizer/RecurrenceRule.h"

#include "organizer/CalendarEvent.h"
#include "organizer/IcalTime.h"
#include "organizer/OrganizerLog.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <libical/ical.h>

namespace {

// Index i is QDate day i + 1 (Monday = 1) and bit i of weekdays; kDayNames uses the same order.
const char* const kDayCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// A series read for display never runs further than this.
constexpr int kMaxOccurrences = 100000;

// Returns QDate's day number, or 0 for an unknown code.
int dayFromCode(const QString& code)
{
    for (int i = 0; i < 7; ++i)
        if (code == QLatin1String(kDayCodes[i]))
            return i + 1;
    return 0;
}

QString ordinal(int nth)
{
    // Every value other than 1 to 4, -1 included, reads as "last".
    switch (nth) {
    case 1:
        return QStringLiteral("first");
    case 2:
        return QStringLiteral("second");
    case 3:
        return QStringLiteral("third");
    case 4:
        return QStringLiteral("fourth");
    default:
        return QStringLiteral("last");
    }
}

} // namespace

QString RecurrenceRule::toRRule() const
{
    QStringList parts;
    switch (frequency) {
    case Frequency::Daily:
        parts << QStringLiteral("FREQ=DAILY");
        break;
    case Frequency::Weekly:
        parts << QStringLiteral("FREQ=WEEKLY");
        break;
    case Frequency::Monthly:
        parts << QStringLiteral("FREQ=MONTHLY");
        break;
    case Frequency::Yearly:
        parts << QStringLiteral("FREQ=YEARLY");
        break;
    }
    // An interval of 1 is left out, since it is the RRULE default.
    if (interval > 1)
        parts << QStringLiteral("INTERVAL=%1").arg(interval);
    // Example: weekdays 0b101 gives BYDAY=MO,WE; with no bits set there is no BYDAY, so the day
    // comes from the start.
    if (frequency == Frequency::Weekly && weekdays != 0) {
        QStringList days;
        for (int i = 0; i < 7; ++i)
            if (weekdays & (1 << i))
                days << QString::fromLatin1(kDayCodes[i]);
        parts << QStringLiteral("BYDAY=") + days.join(QLatin1Char(','));
    }
    if (frequency == Frequency::Yearly)
        parts << QStringLiteral("BYMONTH=%1").arg(month);
    if (frequency == Frequency::Monthly || frequency == Frequency::Yearly) {
        // Example: nth 2 with weekday 3 gives BYDAY=2WE, and nth -1 with weekday 5 gives
        // BYDAY=-1FR; the weekday is clamped into 1 to 7.
        if (monthlyBy == MonthlyBy::DayOfMonth)
            parts << QStringLiteral("BYMONTHDAY=%1").arg(dayOfMonth);
        else
            parts << QStringLiteral("BYDAY=%1%2")
                         .arg(nth)
                         .arg(QString::fromLatin1(kDayCodes[std::clamp(weekday, 1, 7) - 1]));
    }
    // A count below 1 is written as 1. UNTIL is the end of that day in floating time, so the whole
    // last day is included; ByDate with an invalid date writes no end.
    if (end == End::AfterCount)
        parts << QStringLiteral("COUNT=%1").arg(std::max(1, count));
    else if (end == End::ByDate && until.isValid())
        parts << QStringLiteral("UNTIL=%1T235959").arg(until.toString(QStringLiteral("yyyyMMdd")));
    return parts.join(QLatin1Char(';'));
}

std::optional<RecurrenceRule> RecurrenceRule::fromRRule(const QString& text)
{
    RecurrenceRule rule;
    bool haveFrequency = false;
    // Keys and values are trimmed and uppercased, and empty parts are skipped:
    // "freq=weekly;byday=mo,we" reads as weekly with weekdays 0b101. Any key other than these or
    // WKST rejects the whole text.
    for (const QString& part : text.trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        // section(1) keeps all text after the first '=', so a value containing '=' stays whole.
        const QString value = part.section(QLatin1Char('='), 1).trimmed().toUpper();
        bool ok = true;
        if (key == QLatin1String("FREQ")) {
            haveFrequency = true;
            if (value == QLatin1String("DAILY"))
                rule.frequency = Frequency::Daily;
            else if (value == QLatin1String("WEEKLY"))
                rule.frequency = Frequency::Weekly;
            else if (value == QLatin1String("MONTHLY"))
                rule.frequency = Frequency::Monthly;
            else if (value == QLatin1String("YEARLY"))
                rule.frequency = Frequency::Yearly;
            else
                return std::nullopt;
        } else if (key == QLatin1String("INTERVAL")) {
            rule.interval = value.toInt(&ok);
            ok = ok && rule.interval >= 1;
        } else if (key == QLatin1String("BYDAY")) {
            // Plain days set weekday bits; a numbered day such as "3MO" (right(2) "MO" gives 1,
            // prefix "3" gives nth 3) switches to NthWeekday, and the last numbered day wins. An
            // entry shorter than two letters finds no code and rejects the text.
            rule.weekdays = 0;
            for (const QString& day : value.split(QLatin1Char(','))) {
                const int weekday = dayFromCode(day.right(2));
                if (weekday == 0)
                    return std::nullopt;
                const QString prefix = day.left(day.size() - 2);
                if (!prefix.isEmpty()) {
                    rule.nth = prefix.toInt(&ok);
                    // Only 1 to 4 and -1 pass: "5MO" and "-2MO" are rejected.
                    ok = ok && rule.nth != 0 && rule.nth >= -1 && rule.nth <= 4;
                    rule.weekday = weekday;
                    rule.monthlyBy = MonthlyBy::NthWeekday;
                } else {
                    rule.weekdays |= 1 << (weekday - 1);
                }
            }
        } else if (key == QLatin1String("BYMONTHDAY")) {
            rule.dayOfMonth = value.toInt(&ok);
            ok = ok && rule.dayOfMonth >= 1 && rule.dayOfMonth <= 31;
            // BYMONTHDAY and a numbered BYDAY both set monthlyBy, so whichever comes later in the
            // text decides it.
            rule.monthlyBy = MonthlyBy::DayOfMonth;
        } else if (key == QLatin1String("BYMONTH")) {
            rule.month = value.toInt(&ok);
            ok = ok && rule.month >= 1 && rule.month <= 12;
        } else if (key == QLatin1String("COUNT")) {
            rule.count = value.toInt(&ok);
            ok = ok && rule.count >= 1;
            rule.end = End::AfterCount;
        } else if (key == QLatin1String("UNTIL")) {
            // Only the date part is read; a time such as T235959, which toRRule writes, is
            // dropped. If both COUNT and UNTIL are present, the later one sets end.
            rule.until = QDate::fromString(value.left(8), QStringLiteral("yyyyMMdd"));
            ok = rule.until.isValid();
            rule.end = End::ByDate;
        } else if (key != QLatin1String("WKST")) {
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
    }
    if (!haveFrequency)
        return std::nullopt;
    return rule;
}

RecurrenceRule RecurrenceRule::defaultFor(const QDateTime& start)
{
    RecurrenceRule rule;
    const QDate day = start.date();
    // Example: a start on Wednesday the 17th gives weekday bit 0b100, day 17, weekday 3, nth 16 /
    // 7 + 1 = 3, the start's month and an end three months later. Days 29 to 31 would give 5, so
    // nth is capped at 4.
    rule.weekdays = 1 << (day.dayOfWeek() - 1);
    rule.dayOfMonth = day.day();
    rule.weekday = day.dayOfWeek();
    rule.nth = std::min(4, (day.day() - 1) / 7 + 1);
    rule.month = day.month();
    rule.until = day.addMonths(3);
    return rule;
}

QString RecurrenceRule::describe() const
{
    QString text;
    const QString every =
        interval > 1 ? QStringLiteral("Every %1 ").arg(interval) : QStringLiteral("Every ");
    switch (frequency) {
    case Frequency::Daily:
        text = every + (interval > 1 ? QStringLiteral("days") : QStringLiteral("day"));
        break;
    case Frequency::Weekly: {
        text = every + (interval > 1 ? QStringLiteral("weeks") : QStringLiteral("week"));
        QStringList days;
        for (int i = 0; i < 7; ++i)
            if (weekdays & (1 << i))
                days << QString::fromLatin1(kDayNames[i]);
        if (!days.isEmpty())
            text += QStringLiteral(" on ") + days.join(QStringLiteral(", "));
        break;
    }
    case Frequency::Monthly:
    case Frequency::Yearly:
        text = every + (frequency == Frequency::Monthly
                            ? (interval > 1 ? QStringLiteral("months") : QStringLiteral("month"))
                            : (interval > 1 ? QStringLiteral("years") : QStringLiteral("year")));
        if (monthlyBy == MonthlyBy::DayOfMonth)
            text += QStringLiteral(" on day %1").arg(dayOfMonth);
        else
            text += QStringLiteral(" on the %1 %2")
                        .arg(ordinal(nth), QString::fromLatin1(kDayNames[weekday - 1]));
        if (frequency == Frequency::Yearly)
            text += QStringLiteral(" of ") + QLocale::c().monthName(month);
        break;
    }
    if (end == End::AfterCount)
        text += QStringLiteral(", %1 times").arg(count);
    else if (end == End::ByDate)
        text += QStringLiteral(", until %1").arg(until.toString(QStringLiteral("dd.MM.yyyy")));
    return text;
}

namespace {

std::optional<icalrecurrencetype> readRule(const QString& rrule)
{
    const QByteArray text = rrule.trimmed().toUtf8();
    // Empty text never reaches libical.
    if (text.isEmpty())
        return std::nullopt;
    icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
    // The parse's error state is cleared; text libical cannot read shows up as ICAL_NO_RECURRENCE
    // and is rejected below.
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return std::nullopt;
    // A day with a number ("3MO") belongs only to monthly and yearly rules
    // without week numbers; elsewhere libical yields days out of order and
    // days the rule never named. Read as the plain weekday instead.
    const bool numberedDays =
        (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE) &&
        rule.by_week_no[0] == ICAL_RECURRENCE_ARRAY_MAX;
    if (!numberedDays)
        for (short& day : rule.by_day) {
            if (day == ICAL_RECURRENCE_ARRAY_MAX)
                break;
            // The position is dropped: a weekly "2MO" is expanded as every Monday.
            day = static_cast<short>(icalrecurrencetype_day_day_of_week(day));
        }
    return rule;
}

// How far past its start a rule is searched, in days: about 100000 steps of
// its frequency. libical searches step by step for the next match and stops
// only at UNTIL, so a rule whose parts never match would run for minutes.
int searchDays(icalrecurrencetype_frequency frequency)
{
    // About 100000 steps: 100000 s is about 1.2 days, 100000 minutes about 69 days, 100000 hours
    // about 4167 days; daily and coarser rules get 300 years.
    switch (frequency) {
    case ICAL_SECONDLY_RECURRENCE:
        return 1;
    case ICAL_MINUTELY_RECURRENCE:
        return 70;
    case ICAL_HOURLY_RECURRENCE:
        return 4200;
    default:
        return 300 * 365;
    }
}

} // namespace

bool canExpand(const QString& rrule)
{
    const auto rule = readRule(rrule);
    if (!rule)
        return false;
    // A count of 0 with a null UNTIL means the rule has no end.
    const bool endless = rule->count == 0 && icaltime_is_null_time(rule->until);
    return !(endless &&
             (rule->freq == ICAL_SECONDLY_RECURRENCE || rule->freq == ICAL_MINUTELY_RECURRENCE));
}

bool forEachOccurrence(const QString& rrule, const QDateTime& start,
                       const std::function<bool(int index, const QDateTime& start)>& visit)
{
    if (!canExpand(rrule))
        return false;
    // canExpand has just read the rule, so this dereference always has a value.
    icalrecurrencetype rule = *readRule(rrule);
    // Floating (zone-less) times: the rule runs on the wall clock.
    const icaltimetype dtstart = icalWallTime(start.date(), start.time());
    const QDate searchEnd = start.date().addDays(searchDays(rule.freq));
    // The bound replaces UNTIL only when it is a valid date no later than year 9999 and comes
    // before any UNTIL the rule already has.
    if (searchEnd.isValid() && searchEnd.year() <= 9999) {
        const icaltimetype bound = icalWallTime(searchEnd);
        if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, bound) > 0)
            rule.until = bound;
    }
    icalrecur_iterator* iterator = icalrecur_iterator_new(rule, dtstart);
    if (!iterator) {
        icalerror_clear_errno();
        // No iterator exists here, so there is nothing to free.
        return false;
    }
    int index = 0;
    icaltimetype previous = icaltime_null_time();
    // index advances with every value libical gives, skipped ones included, so visitors see
    // libical's numbering, which can have gaps; the 100000 cap counts those values too.
    for (icaltimetype next = icalrecur_iterator_next(iterator);
         !icaltime_is_null_time(next) && index < kMaxOccurrences;
         next = icalrecur_iterator_next(iterator), ++index) {
        // Callers stop at the end of the days they show: one that libical
        // gives before an earlier one (on rules it reads loosely) is left out.
        if (!icaltime_is_null_time(previous) && icaltime_compare(next, previous) < 0)
            continue;
        previous = next;
        // One that falls in the hour skipped by a daylight-saving change
        // happens after it, never not at all.
        const QDateTime occurrence = EventTime::wallClock(
            QDate(next.year, next.month, next.day), QTime(next.hour, next.minute, next.second));
        if (!occurrence.isValid())
            continue;
        if (!visit(index, occurrence))
            break;
    }
    // A visitor that returns false leaves the loop through break, so the iterator is freed on that
    // path as well.
    icalrecur_iterator_free(iterator);
    return true;
}
