#pragma once

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QTimeZone>

#include <libical/ical.h>

// Wall-clock values (a date and a time of day, no zone) are held as
// QDateTime in Qt::UTC, so that adding seconds never meets a DST change.
QDateTime naiveTime(const QDate& date, const QTime& time);

// The zone of a DATE-TIME value in an iCalendar file: UTC, floating (the
// reader's local time), a VTIMEZONE of the file, or a zone of the system.
class IcsZone
{
public:
    static IcsZone floating() { return IcsZone(); }
    static IcsZone utc();
    static IcsZone fromCalendar(icaltimezone* zone);
    static IcsZone fromSystem(const QTimeZone& zone);

    bool isFloating() const { return m_kind == Kind::Floating; }
    // The local moment a wall clock of this zone shows as wall.
    QDateTime moment(const QDateTime& wall) const;
    // What a wall clock of this zone shows at moment.
    QDateTime wallClock(const QDateTime& moment) const;

private:
    enum class Kind
    {
        Floating,
        Utc,
        Calendar,
        System
    };
    Kind m_kind = Kind::Floating;
    // Owned by the calendar component it came from.
    icaltimezone* m_calendarZone = nullptr;
    QTimeZone m_systemZone;
};

// The zones a calendar's DATE-TIME values name. A TZID is looked up in the
// file's own VTIMEZONE blocks first, as RFC 5545 says, then among the
// system's zones by its IANA name (also behind a prefix such as
// "/mozilla.org/20050126_1/"), then as a Windows zone name. A name found
// nowhere reads as floating time and is remembered for the report.
class IcsTimeZones
{
public:
    // calendar must outlive this object.
    explicit IcsTimeZones(icalcomponent* calendar) : m_calendar(calendar) {}

    // The zone of value, a DATE-TIME of property.
    IcsZone zoneOf(icalproperty* property, const icaltimetype& value);
    QStringList unknownNames() const { return m_unknown; }

private:
    IcsZone lookUp(const QString& tzid);

    icalcomponent* m_calendar;
    QHash<QString, IcsZone> m_found;
    QStringList m_unknown;
};
