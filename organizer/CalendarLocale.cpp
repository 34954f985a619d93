/*
 * Locale helpers built on the default QLocale. The time helpers go through timeFormat, so dropping
 * the seconds there governs every time they show.
 */
#include "organizer/CalendarLocale.h"

#include <QLocale>
#include <QRegularExpression>

namespace CalendarLocale {

QString timeFormat()
{
    // Without the seconds and the separator before them.
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Removes a run of s together with one preceding separator, so "HH:mm:ss" becomes "HH:mm";
    // trimming then drops a space left at either end.
    format.remove(QRegularExpression(QStringLiteral("[^hHmaApP\\s]?s+")));
    return format.trimmed();
}

Qt::DayOfWeek firstDayOfWeek()
{
    return QLocale().firstDayOfWeek();
}

QList<Qt::DayOfWeek> workingDays()
{
    const QList<Qt::DayOfWeek> weekdays = QLocale().weekdays();
    QList<Qt::DayOfWeek> ordered;
    for (int i = 0; i < 7; ++i) {
        // Walks seven days from the first day of the week, wrapping 7 to 1: with Sunday first, i=1
        // gives (7-1+1)%7+1 = 1, Monday.
        const auto day = Qt::DayOfWeek((int(firstDayOfWeek()) - 1 + i) % 7 + 1);
        if (weekdays.contains(day))
            ordered << day;
    }
    return ordered;
}

bool twelveHour()
{
    return timeFormat().contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

QString timeText(const QTime& time)
{
    return QLocale().toString(time, timeFormat());
}

QString rulerHour(int hour)
{
    if (!twelveHour())
        return QString::number(hour);
    // Hours 0 and 12 read 12, and 13 reads 1.
    return QString::number(hour % 12 == 0 ? 12 : hour % 12);
}

} // namespace CalendarLocale
