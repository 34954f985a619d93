/*
 * Builds one VCALENDAR tree with libical and turns it into text. write() creates the calendar and
 * lets TimeForm choose, once, how every time is written, adding the local VTIMEZONE if there is
 * one. It then appends a VEVENT for each item with its rule and alarm, followed by EXDATEs and
 * extra VEVENTs for the item's exceptions. Every helper uses the same TimeForm, so DTSTART, DTEND,
 * EXDATE, RECURRENCE-ID and UNTIL share one form, and the keys of exceptions match the series'
 * occurrences. Every component created is added into the calendar tree, which the unique_ptr in
 * write() owns.
 */
#include "organizer/IcsWriter.h"

#include "organizer/IcalTime.h"
#include "organizer/OrganizerLog.h"

#include <QTimeZone>

#include <libical/ical.h>
#include <memory>

namespace {

// Deleter for std::unique_ptr. icalcomponent_free releases the calendar together with every
// component and property added under it.
struct ComponentFree
{
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

// How times are written: in the local zone named by a TZID, in UTC, or floating.
class TimeForm
{
public:
    // Picks the form for the local zone and adds its VTIMEZONE to calendar.
    explicit TimeForm(icalcomponent* calendar)
    {
        // A zone with no daylight time whose offset is zero right now is written as plain UTC, so
        // no VTIMEZONE block is needed.
        const QTimeZone local = QTimeZone::systemTimeZone();
        const QByteArray id = QTimeZone::systemTimeZoneId();
        if (local.isValid() && !local.hasDaylightTime() &&
            local.offsetFromUtc(QDateTime::currentDateTimeUtc()) == 0) {
            m_utc = true;
            return;
        }
        // An empty id cannot be looked up, so it goes straight to the floating case.
        icaltimezone* builtin =
            id.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(id.constData());
        // A failed lookup leaves libical's error state set, so it is cleared here and does not
        // show up in later calls.
        icalerror_clear_errno();
        icalcomponent* definition = builtin ? icaltimezone_get_component(builtin) : nullptr;
        if (!definition) {
            qCInfo(lcOrganizer) << "the local time zone" << id
                                << "is unknown to libical; times are written as floating";
            return;
        }
        // This is a clone because the built-in definition belongs to libical's shared zone, while
        // whatever is added to the calendar is freed along with it.
        icalcomponent* own = icalcomponent_new_clone(definition);
        // libical names its built-in zones with a prefix; the plain name is
        // what other calendars know.
        if (icalproperty* tzid = icalcomponent_get_first_property(own, ICAL_TZID_PROPERTY))
            icalproperty_set_tzid(tzid, id.constData());
        icalcomponent_add_component(calendar, own);
        // m_tzid is set only once the VTIMEZONE is in the file, so every TZID parameter written
        // later refers to a block that exists.
        m_tzid = id;
    }

    // A DATE for an all-day value, else a DATE-TIME in the chosen form.
    icalproperty* stamp(icalproperty* property, bool allDay) const
    {
        // DATE values carry no zone, and UTC and floating values take no TZID, so only a zoned
        // DATE-TIME gets the parameter.
        if (!m_tzid.isEmpty() && !allDay)
            icalproperty_add_parameter(property, icalparameter_new_tzid(m_tzid.constData()));
        return property;
    }
    icaltimetype value(const QDateTime& local, bool allDay) const
    {
        if (allDay)
            return fields(local, true);
        if (m_utc)
            return utcValue(local);
        return fields(local, false);
    }
    // The end of a rule: UTC for zoned times, as RFC 5545 asks, a date for
    // all-day events, else the floating wall clock.
    icaltimetype until(const QDateTime& local, bool allDay) const
    {
        if (allDay)
            return fields(local, true);
        if (m_utc || !m_tzid.isEmpty())
            return utcValue(local);
        return fields(local, false);
    }

private:
    static icaltimetype fields(const QDateTime& local, bool date)
    {
        return icalWallTime(local.date(), local.time(), date);
    }
    static icaltimetype utcValue(const QDateTime& local)
    {
        // The moment is converted to UTC first and its fields are taken after that. Setting zone
        // to libical's UTC zone marks the value as UTC.
        icaltimetype value = fields(local.toUTC(), false);
        value.zone = icaltimezone_get_utc_timezone();
        return value;
    }

    QByteArray m_tzid;
    bool m_utc = false;
};

// make is one of libical's text-property constructors. evenEmpty writes the property even when the
// text is empty.
void addText(icalcomponent* event, icalproperty* (*make)(const char*), const QString& text,
             bool evenEmpty)
{
    if (!text.isEmpty() || evenEmpty)
        icalcomponent_add_property(event, make(text.toUtf8().constData()));
}

void addTimes(icalcomponent* event, const TimeForm& form, const CalendarEvent& row)
{
    const bool allDay = row.allDay();
    icalcomponent_add_property(
        event, form.stamp(icalproperty_new_dtstart(form.value(row.start, allDay)), allDay));
    icalcomponent_add_property(
        event, form.stamp(icalproperty_new_dtend(form.value(row.finish, allDay)), allDay));
}

void addAlarm(icalcomponent* event, const CalendarEvent& row)
{
    if (!row.reminderOn())
        return;
    icalcomponent* alarm = icalcomponent_new_valarm();
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    // A DISPLAY alarm needs a DESCRIPTION, so an empty caption falls back to a fixed text.
    const QString description = row.caption.isEmpty() ? QStringLiteral("Reminder") : row.caption;
    icalcomponent_add_property(alarm,
                               icalproperty_new_description(description.toUtf8().constData()));
    icaltriggertype trigger;
    // A null time makes the trigger a duration relative to the start. For example, 15 minutes
    // gives -900 seconds, which is 15 minutes before; negative minutes are clamped to a trigger at
    // the start.
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-60 * std::max(0, row.reminderMinutes));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_component(event, alarm);
}

// The rule with its end in the written form; nothing when libical cannot read it.
icalproperty* ruleProperty(const CalendarEvent& series, const TimeForm& form)
{
    icalrecurrencetype rule =
        icalrecurrencetype_from_string(series.recurrenceInfo.toUtf8().constData());
    // A failed parse returns a rule with no frequency and leaves libical's error state set, which
    // is cleared here. The series is then written without a rule.
    icalerror_clear_errno();
    if (rule.freq == ICAL_NO_RECURRENCE)
        return nullptr;
    // A date-only UNTIL is read as the last second of that day, so an occurrence on the final day
    // still falls before the end once it is converted to the written form. If the result is
    // invalid, the rule keeps its own UNTIL.
    if (!icaltime_is_null_time(rule.until)) {
        const QDateTime local = EventTime::wallClock(
            QDate(rule.until.year, rule.until.month, rule.until.day),
            rule.until.is_date ? QTime(23, 59, 59)
                               : QTime(rule.until.hour, rule.until.minute, rule.until.second));
        if (local.isValid())
            rule.until = form.until(local, series.allDay());
    }
    return icalproperty_new_rrule(rule);
}

icalcomponent* eventComponent(const CalendarEvent& row, const QString& uid, const TimeForm& form,
                              const icaltimetype& stamp, bool texts)
{
    icalcomponent* event = icalcomponent_new_vevent();
    icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    addTimes(event, form, row);
    addText(event, icalproperty_new_summary, row.caption, texts);
    addText(event, icalproperty_new_description, row.message, texts);
    addText(event, icalproperty_new_location, row.location, texts);
    // Zero means no colour. Any other value is written as six hex digits under an X- property; for
    // example, 255 becomes #0000ff.
    if (row.labelColor != 0) {
        icalproperty* color = icalproperty_new_x(QStringLiteral("#%1")
                                                     .arg(row.labelColor, 6, 16, QLatin1Char('0'))
                                                     .toUtf8()
                                                     .constData());
        icalproperty_set_x_name(color, "X-LANTERNFLY-LABEL-COLOR");
        icalcomponent_add_property(event, color);
    }
    return event;
}

} // namespace

namespace IcsWriter {

QByteArray write(const std::vector<IcsEvent>& events, const QDateTime& stamp)
{
    std::unique_ptr<icalcomponent, ComponentFree> calendar(icalcomponent_new_vcalendar());
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(),
                               icalproperty_new_prodid("-//Lanternfly Desktop//Organizer//EN"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    // The form is built after the calendar exists, so the VTIMEZONE lands inside the calendar
    // before any VEVENT.
    const TimeForm form(calendar.get());
    // DTSTAMP is always in UTC, whatever form the event times take.
    const QDateTime utcStamp = stamp.toUTC();
    icaltimetype stampValue = icalWallTime(utcStamp.date(), utcStamp.time());
    stampValue.zone = icaltimezone_get_utc_timezone();

    for (const IcsEvent& item : events) {
        const CalendarEvent& master = item.event;
        // The master gets no empty text properties, because a missing SUMMARY, DESCRIPTION or
        // LOCATION already reads as empty.
        icalcomponent* event = eventComponent(master, master.uid, form, stampValue, false);
        icalproperty* rule =
            master.type == EventType::Series ? ruleProperty(master, form) : nullptr;
        if (rule)
            icalcomponent_add_property(event, rule);
        addAlarm(event, master);
        icalcomponent_add_component(calendar.get(), event);
        // Exceptions are written only for a series whose rule was written; without a rule, EXDATE
        // and RECURRENCE-ID would have nothing to refer to.
        if (!rule)
            continue;
        for (const CalendarEvent& exception : item.exceptions) {
            // An exception without its original start has no key to match an occurrence, so it is
            // left out.
            if (!exception.originalStart.isValid())
                continue;
            // The key uses the master's all-day flag and the same form as DTSTART, so it names the
            // occurrence the way the series generates it.
            const icaltimetype key = form.value(exception.originalStart, master.allDay());
            if (exception.type == EventType::DeletedOccurrence) {
                icalcomponent_add_property(
                    event, form.stamp(icalproperty_new_exdate(key), master.allDay()));
                continue;
            }
            // The whole occurrence, texts even when empty: a missing one
            // would read as the series' own.
            icalcomponent* changed = eventComponent(exception, master.uid, form, stampValue, true);
            // Sharing the master's UID and adding a RECURRENCE-ID is what ties this VEVENT to the
            // series.
            icalcomponent_add_property(
                changed, form.stamp(icalproperty_new_recurrenceid(key), master.allDay()));
            addAlarm(changed, exception);
            icalcomponent_add_component(calendar.get(), changed);
        }
    }
    // The _r variant hands the buffer to the caller. Its bytes are copied into the QByteArray
    // before the buffer is released with libical's allocator.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    return bytes;
}

} // namespace IcsWriter
