/*
 * Builds a libical value from a Qt date: date-only when isDate, with time ignored, and otherwise
 * that date at time with no zone set.
 */
#pragma once

#include <QDate>
#include <QTime>

#include <libical/ical.h>

// A libical date, or a wall-clock time without a zone.
inline icaltimetype icalWallTime(const QDate& date, const QTime& time = QTime(0, 0),
                                 bool isDate = false)
{
    icaltimetype value = icaltime_null_time();
    value.year = date.year();
    value.month = date.month();
    value.day = date.day();
    value.is_date = isDate ? 1 : 0;
    if (!isDate) {
        value.hour = time.hour();
        value.minute = time.minute();
        value.second = time.second();
    }
    return value;
}
