#pragma once

#include "organizer/IcsReader.h"
#include "organizer/IcsTimeZones.h"

#include <QDateTime>

#include <libical/ical.h>
#include <vector>

// Reads the VEVENTs of one VCALENDAR into a reading: the events, those left
// out and why, and notes on what was not all kept.
class IcsCalendarReader
{
public:
    IcsCalendarReader(icalcomponent* calendar, IcsReading& reading)
        : m_calendar(calendar), m_zones(calendar), m_reading(reading)
    {}

    void read();

private:
    struct Times
    {
        QDateTime start;
        QDateTime finish;
        bool allDay = false;
        // The start as a wall clock of its zone, and that zone.
        QDateTime wallStart;
        IcsZone zone;
        QString tzid;
        bool utc = false;
    };
    struct Group
    {
        icalcomponent* master = nullptr;
        std::vector<icalcomponent*> overrides;
    };

    QString uidOf(icalcomponent* event) const;
    QString nameOf(icalcomponent* event, const QDateTime& start = QDateTime()) const;
    Times timesOf(icalcomponent* event) const;
    void readTexts(icalcomponent* source, CalendarEvent& event) const;
    void readAlarm(icalcomponent* source, CalendarEvent& event) const;
    QString ruleOf(icalcomponent* event, const Times& times) const;
    // The start of a series' occurrence that value (a RECURRENCE-ID or
    // EXDATE of property) names, as the calendar expands the series.
    QDateTime keyOf(icalproperty* property, const icaltimetype& value, const Times& series) const;
    QDateTime localKey(const QDateTime& wall, const Times& series) const;
    IcsEvent readSeries(const Group& group);
    IcsEvent readOccurrencesOnly(const QString& uid, const Group& group);
    CalendarEvent readOverride(icalcomponent* override, const QDateTime& key,
                               const CalendarEvent& series) const;

    icalcomponent* m_calendar;
    mutable IcsTimeZones m_zones;
    IcsReading& m_reading;
};
