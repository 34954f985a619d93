#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

// How the calendar speaks the user's locale (QLocale's default): the first
// day of the week, the working days, and times in 24 or 12 hours.
namespace CalendarLocale {

Qt::DayOfWeek firstDayOfWeek();
// The working days, in the order of the locale's week.
QList<Qt::DayOfWeek> workingDays();
// Whether times read in 12 hours with AM and PM.
bool twelveHour();
// A time of day the locale's short way, without seconds: "14:30", "2:30 PM".
QString timeText(const QTime& time);
// The hour on a ruler: "14" or "2"; the text beside it says "AM" or "PM".
QString rulerHour(int hour);
// The locale's short time format without seconds, for editors.
QString timeFormat();

} // namespace CalendarLocale
