/*
 * Turns iCalendar times into local moments and back. An IcsZone is floating, UTC, a calendar's own
 * VTIMEZONE or a system zone. moment reads a wall clock in that zone, and wallClock gives a
 * moment's wall clock there; both carry wall clocks as UTC-spec QDateTimes. IcsTimeZones picks the
 * zone of a time property by its TZID, caching the result for each name, and collects the names it
 * cannot resolve.
 */
#include "organizer/IcsTimeZones.h"

#include "organizer/CalendarEvent.h"
#include "organizer/IcalTime.h"

#include <QRegularExpression>

namespace {

// The libical form of a wall clock, tied to zone so that libical can convert it.
icaltimetype icalTime(const QDateTime& wall, icaltimezone* zone)
{
    icaltimetype value = icalWallTime(wall.date(), wall.time());
    value.zone = zone;
    return value;
}

// Only names shaped like a zone's go to the system: the name becomes a path
// under the zone database, and "../../dev/tty" must never be opened.
bool looksLikeZoneName(const QString& name)
{
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_+-]*(/[A-Za-z0-9_+-]+)*$"));
    return name.size() <= 64 && shape.match(name).hasMatch();
}

// A zone changes its offset a few times a year: a definition whose changes
// repeat weekly or more often is no zone's, and libical would take minutes
// to step through its hours since 1970.
bool changesAtMostMonthly(icaltimezone* zone)
{
    // A zone without a definition to check fails, so the system zone of that name is tried
    // instead.
    icalcomponent* definition = icaltimezone_get_component(zone);
    if (!definition)
        return false;
    for (icalcomponent* change = icalcomponent_get_first_component(definition, ICAL_ANY_COMPONENT);
         change; change = icalcomponent_get_next_component(definition, ICAL_ANY_COMPONENT)) {
        for (icalproperty* rule = icalcomponent_get_first_property(change, ICAL_RRULE_PROPERTY);
             rule; rule = icalcomponent_get_next_property(change, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype_frequency frequency = icalproperty_get_rrule(rule).freq;
            // A single weekly, daily or finer rule in any part of the definition rejects the whole
            // zone.
            if (frequency != ICAL_YEARLY_RECURRENCE && frequency != ICAL_MONTHLY_RECURRENCE)
                return false;
        }
    }
    return true;
}

QDateTime naiveOf(const icaltimetype& value)
{
    return naiveTime(QDate(value.year, value.month, value.day),
                     QTime(value.hour, value.minute, value.second));
}

} // namespace

// A UTC-spec QDateTime serves as a plain wall clock: its date and time stay as given, with no
// local offset or daylight gap to shift them.
QDateTime naiveTime(const QDate& date, const QTime& time)
{
    return QDateTime(date, time, Qt::UTC);
}

IcsZone IcsZone::utc()
{
    IcsZone zone;
    zone.m_kind = Kind::Utc;
    return zone;
}

IcsZone IcsZone::fromCalendar(icaltimezone* calendarZone)
{
    IcsZone zone;
    zone.m_kind = Kind::Calendar;
    zone.m_calendarZone = calendarZone;
    return zone;
}

IcsZone IcsZone::fromSystem(const QTimeZone& systemZone)
{
    IcsZone zone;
    zone.m_kind = Kind::System;
    zone.m_systemZone = systemZone;
    return zone;
}

QDateTime IcsZone::moment(const QDateTime& wall) const
{
    switch (m_kind) {
    case Kind::Floating:
        return EventTime::wallClock(wall.date(), wall.time());
    case Kind::Utc:
        return naiveTime(wall.date(), wall.time()).toLocalTime();
    case Kind::Calendar: {
        // libical applies the calendar's own rules to reach UTC, and Qt then makes the result
        // local.
        const icaltimetype utc = icaltime_convert_to_zone(icalTime(wall, m_calendarZone),
                                                          icaltimezone_get_utc_timezone());
        return naiveOf(utc).toLocalTime();
    }
    case Kind::System: {
        const QDateTime zoned(wall.date(), wall.time(), m_systemZone);
        if (zoned.isValid())
            return zoned.toLocalTime();
        // In the zone's skipped hour: read with the offset before it.
        const int before =
            m_systemZone.offsetFromUtc(QDateTime(wall.date().addDays(-1), wall.time(), Qt::UTC));
        return naiveTime(wall.date(), wall.time()).addSecs(-before).toLocalTime();
    }
    }
    return QDateTime();
}

QDateTime IcsZone::wallClock(const QDateTime& moment) const
{
    switch (m_kind) {
    case Kind::Floating: {
        const QDateTime local = moment.toLocalTime();
        return naiveTime(local.date(), local.time());
    }
    case Kind::Utc:
        return moment.toUTC();
    case Kind::Calendar: {
        // The moment goes to libical as UTC and comes back in the calendar's zone.
        const QDateTime utc = moment.toUTC();
        return naiveOf(icaltime_convert_to_zone(icalTime(utc, icaltimezone_get_utc_timezone()),
                                                m_calendarZone));
    }
    case Kind::System: {
        const QDateTime zoned = moment.toTimeZone(m_systemZone);
        return naiveTime(zoned.date(), zoned.time());
    }
    }
    return QDateTime();
}

IcsZone IcsTimeZones::zoneOf(icalproperty* property, const icaltimetype& value)
{
    // Dates, UTC times and times without a TZID need no lookup; an empty TZID counts as none.
    if (value.is_date)
        return IcsZone::floating();
    if (icaltime_is_utc(value))
        return IcsZone::utc();
    icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    if (!name || !*name)
        return IcsZone::floating();
    const QString key = QString::fromUtf8(name);
    const auto found = m_found.constFind(key);
    // Every looked-up name is cached, unresolved ones as floating too. Each name is therefore
    // resolved, and listed as unknown, only once per IcsTimeZones.
    if (found != m_found.cend())
        return *found;
    const IcsZone zone = lookUp(key);
    m_found.insert(key, zone);
    return zone;
}

IcsZone IcsTimeZones::lookUp(const QString& tzid)
{
    icaltimezone* own = icalcomponent_get_timezone(m_calendar, tzid.toUtf8().constData());
    if (own && changesAtMostMonthly(own))
        return IcsZone::fromCalendar(own);
    // Otherwise the system's zone of that name, as for a calendar without one.
    // "/mozilla.org/20050126_1/Europe/Berlin", "Europe/Berlin": the longest
    // tail that names a zone.
    QString name = tzid;
    name.remove(QLatin1Char('"'));
    // Tails are tried from the start and after each '/', longest first. In the example, tails that
    // start with '/', hold a '.' or start with a digit fail the shape test, so only Europe/Berlin
    // reaches QTimeZone. The loop ends when no '/' is left.
    for (qsizetype from = 0; from >= 0 && from < name.size();) {
        const QString tail = name.mid(from);
        if (looksLikeZoneName(tail)) {
            const QTimeZone zone(tail.toUtf8());
            if (zone.isValid())
                return IcsZone::fromSystem(zone);
        }
        from = name.indexOf(QLatin1Char('/'), from);
        if (from >= 0)
            ++from;
    }
    // A name that no tail resolves may be a Windows zone ID, which Qt maps to an IANA zone.
    const QByteArray windows = QTimeZone::windowsIdToDefaultIanaId(name.toUtf8());
    if (!windows.isEmpty()) {
        const QTimeZone zone(windows);
        if (zone.isValid())
            return IcsZone::fromSystem(zone);
    }
    // Unresolved names are noted, and their times are read as floating.
    m_unknown << tzid;
    return IcsZone::floating();
}
