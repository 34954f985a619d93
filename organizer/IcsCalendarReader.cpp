/*
 * Turns the VEVENT components of a parsed iCalendar into IcsEvent values, each a CalendarEvent
 * with its deleted and changed occurrences, and gathers notes and skipped events in m_reading.
 * read groups components by UID into a master and its RECURRENCE-ID overrides. readSeries reads
 * each master's times, texts, alarm and rule, then turns EXDATEs and overrides into exception rows
 * keyed by their start in the series' frame, while groups with no master go to
 * readOccurrencesOnly. Trouble with one event is thrown as Skip and caught per event or per
 * override, so the rest still reads.
 */
#include "organizer/IcsCalendarReader.h"

#include "organizer/IcalTime.h"
#include "organizer/Occurrences.h"
#include "organizer/RecurrenceRule.h"

#include <QCryptographicHash>
#include <QLocale>

#include <optional>

namespace {

// A string libical allocated for the caller.
QString takeString(char* text)
{
    const QString value = QString::fromUtf8(text);
    icalmemory_free_buffer(text);
    return value;
}

QString textOf(const char* text)
{
    // A null pointer gives a null QString, which callers can tell apart from an empty value.
    return text ? QString::fromUtf8(text) : QString();
}

// Rejects a null time, an impossible calendar date and years outside 1 to 9999. Seconds are capped
// at 59 first, so a leap second such as 23:59:60 still counts as real.
bool isRealTime(const icaltimetype& value)
{
    if (icaltime_is_null_time(value) || !QDate(value.year, value.month, value.day).isValid() ||
        value.year < 1 || value.year > 9999)
        return false;
    return value.is_date || QTime(value.hour, value.minute, std::min(value.second, 59)).isValid();
}

// A date-only value takes dateTime as its time of day; a second of 60 becomes 59, as in
// isRealTime.
QDateTime wallOf(const icaltimetype& value, const QTime& dateTime = QTime(0, 0))
{
    return naiveTime(QDate(value.year, value.month, value.day),
                     value.is_date ? dateTime
                                   : QTime(value.hour, value.minute, std::min(value.second, 59)));
}

QString tzidOf(icalproperty* property)
{
    // Null when the property has no TZID, so keyOf sees two times without TZID as sharing a zone.
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    return tzid ? textOf(icalparameter_get_tzid(tzid)) : QString();
}

// The value libical removed from property name because it could not read
// it ("Removing entire property: garbage"), or a null string.
QString removedValue(icalcomponent* component, const char* name)
{
    // The first X-LIC-ERROR naming this property wins; the value is the text after the marker,
    // trimmed.
    const QString needle = QStringLiteral(" in %1 property").arg(QLatin1String(name));
    for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
         error; error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const QString text = textOf(icalproperty_get_xlicerror(error));
        if (text.contains(needle))
            return text.section(QStringLiteral("Removing entire property: "), 1).trimmed();
    }
    return QString();
}

QString xProperty(icalcomponent* component, const char* name)
{
    // Names compare without case, the first match wins, and a missing property gives a null
    // string.
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY))
        if (qstricmp(icalproperty_get_x_name(property), name) == 0)
            return textOf(icalproperty_get_x(property));
    return QString();
}

bool isCancelled(icalcomponent* component)
{
    // Only an explicit STATUS of CANCELLED counts, so an event without STATUS is never cancelled.
    return icalcomponent_get_first_property(component, ICAL_STATUS_PROPERTY) &&
           icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
}

// An event left out, and why.
struct Skip
{
    // Thrown, not returned: the readers below unwind to the loop in read or to an override loop,
    // which logs the reason.
    QString reason;
};

} // namespace

QString IcsCalendarReader::uidOf(icalcomponent* event) const
{
    const QString uid = textOf(icalcomponent_get_uid(event)).trimmed();
    if (!uid.isEmpty())
        return uid;
    // Without a UID, the same event read again is known by its content.
    char* text = icalcomponent_as_ical_string_r(event);
    // A UID of only spaces counts as missing. The key is a SHA-1 of the event's whole serialised
    // text, so two identical events without a UID get the same key; read then keeps the first as
    // master and notes the second.
    const QByteArray digest = QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha1);
    icalmemory_free_buffer(text);
    return QStringLiteral("lanternfly-") + QString::fromLatin1(digest.toHex());
}

QString IcsCalendarReader::nameOf(icalcomponent* event, const QDateTime& start) const
{
    // Summaries over 60 characters are cut to 59 plus an ellipsis, so a 75-character subject shows
    // as 60. The start's date in the locale's short form follows when start is valid.
    QString summary = textOf(icalcomponent_get_summary(event)).simplified();
    if (summary.isEmpty())
        summary = QStringLiteral("(No subject)");
    if (summary.size() > 60)
        summary = summary.left(59) + QChar(0x2026);
    const QString quoted = QStringLiteral("\u201c%1\u201d").arg(summary);
    return start.isValid() ? QStringLiteral("%1 (%2)").arg(
                                 quoted, QLocale().toString(start.date(), QLocale::ShortFormat))
                           : quoted;
}

IcsCalendarReader::Times IcsCalendarReader::timesOf(icalcomponent* event) const
{
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    // A null removedValue means DTSTART was simply absent; otherwise libical dropped an unreadable
    // value, which the reason quotes.
    if (!startProperty) {
        const QString removed = removedValue(event, "DTSTART");
        throw Skip{removed.isNull()
                       ? QStringLiteral("it has no start (DTSTART)")
                       : QStringLiteral("its start \u201c%1\u201d cannot be read").arg(removed)};
    }
    const icaltimetype start = icalproperty_get_dtstart(startProperty);
    if (!isRealTime(start))
        throw Skip{QStringLiteral("its start \u201c%1\u201d is no real date")
                       .arg(takeString(icalproperty_get_value_as_string_r(startProperty)))};
    Times times;
    times.allDay = start.is_date;
    times.zone = m_zones.zoneOf(startProperty, start);
    times.tzid = tzidOf(startProperty);
    times.utc = icaltime_is_utc(start);
    times.wallStart = wallOf(start);
    // All-day starts stay midnight in wall-clock form; timed starts become a moment in the zone
    // m_zones finds for DTSTART.
    times.start = times.allDay ? EventTime::wallClock(times.wallStart.date(), QTime(0, 0))
                               : times.zone.moment(times.wallStart);

    icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
    icalproperty* durationProperty =
        icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);
    if (endProperty) {
        const icaltimetype end = icalproperty_get_dtend(endProperty);
        if (!isRealTime(end))
            throw Skip{QStringLiteral("its end \u201c%1\u201d is no real date")
                           .arg(takeString(icalproperty_get_value_as_string_r(endProperty)))};
        // All-day events end on the exclusive day after their last day. A DTEND date is taken as
        // it is, a DTEND with a time ends on the day after its own date, and at least one day is
        // always kept.
        if (times.allDay) {
            const QDate last =
                end.is_date
                    ? QDate(end.year, end.month, end.day)
                    : m_zones.zoneOf(endProperty, end).moment(wallOf(end)).date().addDays(1);
            times.finish =
                EventTime::wallClock(std::max(last, times.start.date().addDays(1)), QTime(0, 0));
        } else {
            times.finish = end.is_date ? EventTime::wallClock(wallOf(end).date(), QTime(0, 0))
                                       : m_zones.zoneOf(endProperty, end).moment(wallOf(end));
        }
    } else if (durationProperty) {
        // Negative durations count as zero. All-day events round up to whole days, with at least
        // one: 90000 seconds gives (90000 + 86399) / 86400 = 2 days, and 0 seconds still gives 1.
        const qint64 secs =
            std::max(0, icaldurationtype_as_int(icalproperty_get_duration(durationProperty)));
        times.finish = times.allDay
                           ? EventTime::wallClock(times.start.date().addDays(
                                                      std::max<qint64>(1, (secs + 86399) / 86400)),
                                                  QTime(0, 0))
                           : times.start.addSecs(secs);
    } else {
        // RFC 5545: an event with a date alone takes that day, one with a
        // time alone ends when it starts.
        times.finish = times.allDay
                           ? EventTime::wallClock(times.start.date().addDays(1), QTime(0, 0))
                           : times.start;
    }
    // An invalid start or finish, or a finish past the year 9999 that a long duration can reach,
    // skips the event; a finish before the start is then raised to it.
    if (!times.start.isValid() || !times.finish.isValid() || times.finish.date().year() > 9999)
        throw Skip{QStringLiteral("its dates lie outside the years the calendar holds")};
    times.finish = std::max(times.finish, times.start);
    return times;
}

void IcsCalendarReader::readTexts(icalcomponent* source, CalendarEvent& event) const
{
    // Only properties that are present overwrite, so an override copied from its series keeps the
    // series' texts where it names none.
    if (icalcomponent_get_first_property(source, ICAL_SUMMARY_PROPERTY))
        event.caption = textOf(icalcomponent_get_summary(source));
    if (icalcomponent_get_first_property(source, ICAL_DESCRIPTION_PROPERTY))
        event.message = textOf(icalcomponent_get_description(source));
    if (icalcomponent_get_first_property(source, ICAL_LOCATION_PROPERTY))
        event.location = textOf(icalcomponent_get_location(source));
    // Our own label colour, as our exports write it.
    const QString color = xProperty(source, "X-LANTERNFLY-LABEL-COLOR");
    // Only the exact #RRGGBB form is taken: #FF8000 gives 0xFF8000, while #F80 or #GG0000 leave
    // the colour as it was.
    bool ok = false;
    const int rgb = color.startsWith(QLatin1Char('#')) ? color.mid(1).toInt(&ok, 16) : 0;
    if (ok && color.size() == 7)
        event.labelColor = rgb;
}

void IcsCalendarReader::readAlarm(icalcomponent* source, CalendarEvent& event) const
{
    // The first VALARM with a relative trigger decides, and later ones are ignored. event.start
    // and finish must already be set, because RELATED=END measures from the finish.
    for (icalcomponent* alarm = icalcomponent_get_first_component(source, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(source, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype value = icalproperty_get_trigger(trigger);
        // An alarm at a fixed moment has no lead time to keep.
        if (!icaltime_is_null_time(value.time))
            continue;
        qint64 secs = icaldurationtype_as_int(value.duration);
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        // An end-related trigger is moved to the start by the event's length.
        if (related && icalparameter_get_related(related) == ICAL_RELATED_END)
            secs += event.start.secsTo(event.finish);
        event.setOption(EventOption::ReminderOn, true);
        // One after the start reminds at the start.
        event.reminderMinutes = int(std::clamp<qint64>(-secs / 60, 0, 60 * 24 * 366));
        return;
    }
}

QString IcsCalendarReader::ruleOf(icalcomponent* event, const Times& times) const
{
    icalproperty* property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    // No RRULE gives an empty rule, which readSeries reads as a single event, unless libical
    // dropped an unreadable RRULE, which skips the event.
    if (!property) {
        const QString removed = removedValue(event, "RRULE");
        if (!removed.isNull())
            throw Skip{
                QStringLiteral("its repeat rule \u201c%1\u201d cannot be read").arg(removed)};
        return QString();
    }
    icalrecurrencetype rule = icalproperty_get_rrule(property);
    // A date alone means 23:59:59 that day, a UTC time is first turned into the series zone's wall
    // clock, and any other time is taken as wall clock before localKey moves it.
    if (!icaltime_is_null_time(rule.until)) {
        // The end of the rule as the calendar expands it: a local wall
        // clock, like the series' start.
        QDateTime wall;
        if (rule.until.is_date)
            wall = naiveTime(QDate(rule.until.year, rule.until.month, rule.until.day),
                             QTime(23, 59, 59));
        else if (icaltime_is_utc(rule.until))
            wall = times.zone.wallClock(IcsZone::utc().moment(wallOf(rule.until)));
        else
            wall = wallOf(rule.until);
        const QDateTime until = isRealTime(rule.until) ? localKey(wall, times) : QDateTime();
        if (!until.isValid())
            throw Skip{QStringLiteral("the end of its repeat rule is no real date")};
        rule.until = icalWallTime(until.date(), until.time());
    }
    const QString text = takeString(icalrecurrencetype_as_string_r(&rule));
    // When canExpand refuses the rule, the message names seconds for a SECONDLY rule and minutes
    // otherwise.
    if (!canExpand(text)) {
        throw Skip{rule.freq == ICAL_SECONDLY_RECURRENCE
                       ? QStringLiteral("it repeats every second without end")
                       : QStringLiteral("it repeats every minute without end")};
    }
    // A trial expansion whose callback answers false at once; a false result from
    // forEachOccurrence skips the event.
    if (!forEachOccurrence(text, times.start, [](int, const QDateTime&) { return false; }))
        throw Skip{QStringLiteral("its repeat rule \u201c%1\u201d cannot be expanded").arg(text)};
    // Only the first RRULE is used; a second one is reported as a note.
    if (icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY))
        m_reading.notes << QStringLiteral("%1 has more than one repeat rule; the first was kept.")
                               .arg(nameOf(event, times.start));
    return text;
}

QDateTime IcsCalendarReader::localKey(const QDateTime& wall, const Times& series) const
{
    // Moves a wall time in the file's zone into the series' local frame by its distance from
    // wallStart. Example: with wallStart 09:00 and a local start of 15:00, a wall time two days
    // later at 09:00 gives 15:00 two days after the local start. All-day series move by whole
    // days.
    if (series.allDay)
        return EventTime::wallClock(
            series.start.date().addDays(series.wallStart.date().daysTo(wall.date())), QTime(0, 0));
    const QDateTime local =
        naiveTime(series.start.date(), series.start.time()).addSecs(series.wallStart.secsTo(wall));
    return EventTime::wallClock(local.date(), local.time());
}

QDateTime IcsCalendarReader::keyOf(icalproperty* property, const icaltimetype& value,
                                   const Times& series) const
{
    // An unreal value gives an invalid key, which every caller skips.
    if (!isRealTime(value))
        return QDateTime();
    QDateTime wall;
    if (value.is_date) {
        // A date alone names the occurrence of that day.
        wall = wallOf(value, series.wallStart.time());
    } else if (icaltime_is_utc(value) == series.utc && tzidOf(property) == series.tzid) {
        // With the same UTC flag and TZID as DTSTART no conversion is needed; otherwise the moment
        // is turned into the series zone's wall clock first.
        wall = wallOf(value);
    } else {
        wall = series.zone.wallClock(m_zones.zoneOf(property, value).moment(wallOf(value)));
    }
    return localKey(wall, series);
}

CalendarEvent IcsCalendarReader::readOverride(icalcomponent* override, const QDateTime& key,
                                              const CalendarEvent& series) const
{
    // A copy of the series without its UID and rule, keyed by the original start; the copy
    // supplies every field the override leaves out.
    CalendarEvent occurrence = series;
    occurrence.uid.clear();
    occurrence.recurrenceInfo.clear();
    occurrence.originalStart = key;
    const qint64 length = series.start.secsTo(series.finish);
    // A cancelled override keeps the series' length from the key and never reminds; its own times
    // are not read.
    if (isCancelled(override)) {
        occurrence.type = EventType::DeletedOccurrence;
        occurrence.setOption(EventOption::ReminderOn, false);
        occurrence.start = key;
        occurrence.finish = key.addSecs(length);
        return occurrence;
    }
    occurrence.type = EventType::ChangedOccurrence;
    // timesOf may throw Skip, and the callers catch it for this occurrence only.
    const Times times = timesOf(override);
    occurrence.start = times.start;
    occurrence.finish = times.finish;
    occurrence.setOption(EventOption::AllDay, times.allDay);
    readTexts(override, occurrence);
    // An overridden occurrence replaces the series' whole, alarms included.
    occurrence.setOption(EventOption::ReminderOn, false);
    readAlarm(override, occurrence);
    return occurrence;
}

IcsEvent IcsCalendarReader::readSeries(const Group& group)
{
    icalcomponent* master = group.master;
    // A cancelled master drops the whole group, overrides included.
    if (isCancelled(master))
        throw Skip{QStringLiteral("it was cancelled")};
    const Times times = timesOf(master);
    IcsEvent read;
    CalendarEvent& event = read.event;
    event.uid = uidOf(master);
    event.start = times.start;
    event.finish = times.finish;
    event.setOption(EventOption::AllDay, times.allDay);
    readTexts(master, event);
    readAlarm(master, event);
    // readAlarm and ruleOf need the times set first; a rule that cannot be used throws Skip for
    // the whole event.
    event.recurrenceInfo = ruleOf(master, times);
    event.type = event.recurrenceInfo.isEmpty() ? EventType::Single : EventType::Series;
    if (icalcomponent_get_first_property(master, ICAL_RDATE_PROPERTY))
        m_reading.notes << QStringLiteral("%1: its extra dates (RDATE) were left out.")
                               .arg(nameOf(master, times.start));
    // Without a rule the overrides have no occurrences to replace, so they are only noted.
    if (event.type == EventType::Single) {
        if (!group.overrides.empty())
            m_reading.notes << QStringLiteral("%1 does not repeat; the occurrences given for it "
                                              "were left out.")
                                   .arg(nameOf(master, times.start));
        return read;
    }

    const qint64 length = event.start.secsTo(event.finish);
    for (icalproperty* exdate = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY);
         exdate; exdate = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
        // Each EXDATE becomes a deleted occurrence as long as the series, keyed in the series'
        // frame.
        const QDateTime key = keyOf(exdate, icalproperty_get_exdate(exdate), times);
        if (!key.isValid())
            continue;
        CalendarEvent deleted = event;
        deleted.uid.clear();
        deleted.recurrenceInfo.clear();
        deleted.type = EventType::DeletedOccurrence;
        deleted.setOption(EventOption::ReminderOn, false);
        deleted.originalStart = key;
        deleted.start = key;
        deleted.finish = key.addSecs(length);
        read.exceptions.push_back(deleted);
    }
    for (icalcomponent* override : group.overrides) {
        icalproperty* id = icalcomponent_get_first_property(override, ICAL_RECURRENCEID_PROPERTY);
        const QDateTime key = keyOf(id, icalproperty_get_recurrenceid(id), times);
        if (!key.isValid())
            continue;
        try {
            // A later one for the same occurrence replaces an earlier one
            // (and an EXDATE of it).
            std::erase_if(read.exceptions,
                          [&](const CalendarEvent& row) { return row.originalStart == key; });
            read.exceptions.push_back(readOverride(override, key, event));
        } catch (const Skip& skip) {
            m_reading.skipped
                << QStringLiteral("an occurrence of %1: %2").arg(nameOf(master, key), skip.reason);
        }
    }

    // Numbered as other readers of the table expect; a deleted one that
    // falls on no occurrence hides nothing and is dropped.
    std::vector<QDateTime> keys;
    for (const CalendarEvent& row : read.exceptions)
        keys.push_back(row.originalStart);
    // Keys are looked up by seconds since the epoch; a changed occurrence that matches no
    // occurrence is kept with index -1.
    const QHash<qint64, int> indexes = occurrenceIndexes(event, keys);
    std::erase_if(read.exceptions, [&](CalendarEvent& row) {
        const auto index = indexes.constFind(row.originalStart.toSecsSinceEpoch());
        row.recurrenceIndex = index == indexes.cend() ? -1 : *index;
        return row.recurrenceIndex < 0 && row.type == EventType::DeletedOccurrence;
    });
    return read;
}

// With no master, each override is keyed by its own RECURRENCE-ID moment and read against a
// zero-length series at that key. A cancelled one becomes a zero-length deleted occurrence, and
// the rest take their own times and texts.
IcsEvent IcsCalendarReader::readOccurrencesOnly(const QString& uid, const Group& group)
{
    IcsEvent read;
    read.occurrencesOnly = true;
    read.event.uid = uid;
    for (icalcomponent* override : group.overrides) {
        icalproperty* id = icalcomponent_get_first_property(override, ICAL_RECURRENCEID_PROPERTY);
        const icaltimetype value = icalproperty_get_recurrenceid(id);
        // RECURRENCE-ID values that are not real dates are passed over without a note.
        if (!isRealTime(value))
            continue;
        // The series is not here to say its zone: the occurrence's own moment.
        const QDateTime key = value.is_date
                                  ? EventTime::wallClock(wallOf(value).date(), QTime(0, 0))
                                  : m_zones.zoneOf(id, value).moment(wallOf(value));
        CalendarEvent series;
        series.start = key;
        series.finish = key;
        try {
            read.exceptions.push_back(readOverride(override, key, series));
        } catch (const Skip& skip) {
            m_reading.skipped << QStringLiteral("an occurrence of %1: %2")
                                     .arg(nameOf(override, key), skip.reason);
        }
    }
    return read;
}

void IcsCalendarReader::read()
{
    // A name already set is kept; X-WR-CALNAME fills only an empty one.
    if (m_reading.name.isEmpty())
        m_reading.name = xProperty(m_calendar, "X-WR-CALNAME").trimmed();
    // Each UID's series and its overrides, in the order the file names them.
    QList<QString> order;
    // QHash keeps no order, so order records each UID where it is first seen.
    QHash<QString, Group> groups;
    for (icalcomponent* event =
             icalcomponent_get_first_component(m_calendar, ICAL_VEVENT_COMPONENT);
         event; event = icalcomponent_get_next_component(m_calendar, ICAL_VEVENT_COMPONENT)) {
        const QString uid = uidOf(event);
        if (!groups.contains(uid))
            order << uid;
        Group& group = groups[uid];
        // Any component with RECURRENCE-ID is an override; of the others, the first is the master.
        if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)) {
            group.overrides.push_back(event);
        } else if (!group.master) {
            group.master = event;
        } else {
            m_reading.notes << QStringLiteral("%1 is in the file twice; the first was kept.")
                                   .arg(nameOf(event));
        }
    }
    for (const QString& uid : order) {
        const Group& group = groups[uid];
        if (!group.master) {
            IcsEvent occurrences = readOccurrencesOnly(uid, group);
            // A masterless group with no readable override adds no event.
            if (!occurrences.exceptions.empty())
                m_reading.events.push_back(std::move(occurrences));
            continue;
        }
        try {
            // A Skip from readSeries drops the master together with all its occurrences.
            m_reading.events.push_back(readSeries(group));
        } catch (const Skip& skip) {
            m_reading.skipped << QStringLiteral("%1: %2").arg(nameOf(group.master), skip.reason);
        }
    }
    // Reported last, once for each name m_zones returns, after all times have been read.
    for (const QString& zone : m_zones.unknownNames())
        m_reading.notes << QStringLiteral("The time zone \u201c%1\u201d is unknown here; its "
                                          "times were read as local time.")
                               .arg(zone);
}
