#include "organizer/CalendarEvent.h"

#include <QRegularExpression>

QString countText(qint64 count, const char* singular, const char* plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(
        QString::fromLatin1(count == 1 ? singular : plural));
}

QString minutesText(int minutes)
{
    if (minutes > 0 && minutes % 10080 == 0)
        return countText(minutes / 10080, "week", "weeks");
    if (minutes > 0 && minutes % 1440 == 0)
        return countText(minutes / 1440, "day", "days");
    if (minutes > 0 && minutes % 60 == 0)
        return countText(minutes / 60, "hour", "hours");
    return countText(minutes, "minute", "minutes");
}

namespace EventTime {

namespace {

const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Date, then optionally "T" or blanks and a time with optional seconds and
// fraction, then optionally "Z" or an offset; extended or basic form.
const QRegularExpression kIsoForm(QStringLiteral(
    R"(^(\d{4})-?(\d{2})-?(\d{2})(?:(?:T|\s+)(\d{2}):?(\d{2})(?::?(\d{2})(?:[.,]\d+)?)?)?)"
    R"(\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"));

int offsetSeconds(const QString& zone)
{
    if (zone == QLatin1String("Z"))
        return 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
    return sign * (hours * 3600 + minutes * 60);
}

} // namespace

QString toText(const QDateTime& value)
{
    return value.isValid() ? value.toString(kFormat) : QString();
}

bool isStoredForm(const QString& text)
{
    return text.size() == 19 && QDateTime::fromString(text, kFormat).toString(kFormat) == text;
}

QDateTime fromText(const QString& text)
{
    const QRegularExpressionMatch match = kIsoForm.match(text.trimmed());
    if (!match.hasMatch())
        return QDateTime();
    QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const bool hasTime = match.hasCaptured(4);
    const int hour = hasTime ? match.captured(4).toInt() : 0;
    const int minute = hasTime ? match.captured(5).toInt() : 0;
    const int second = match.hasCaptured(6) ? match.captured(6).toInt() : 0;
    QTime time(hour, minute, second);
    // "24:00" is the end of the day, the next day's midnight.
    if (hour == 24 && minute == 0 && second == 0) {
        date = date.addDays(1);
        time = QTime(0, 0);
    }
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QDateTime value = match.hasCaptured(7) ? QDateTime(date, time, Qt::OffsetFromUTC,
                                                             offsetSeconds(match.captured(7)))
                                                       .toLocalTime()
                                                 : wallClock(date, time);
    // Only what the stored form can hold again (an offset may carry a time
    // past the year 9999).
    const int year = value.date().year();
    return year >= 1 && year <= 9999 ? value : QDateTime();
}

QDateTime wallClock(const QDate& date, const QTime& time)
{
    QDateTime value(date, time);
    if (value.isValid() || !date.isValid() || !time.isValid())
        return value;
    // In a gap: read with the offset in force before it, which lands after it.
    const QDateTime dayBefore(date.addDays(-1), time);
    if (dayBefore.isValid())
        value = QDateTime(date, time, Qt::UTC).addSecs(-dayBefore.offsetFromUtc()).toLocalTime();
    return value.isValid() ? value : date.startOfDay();
}

QDateTime toSeconds(const QDateTime& value)
{
    return value.addMSecs(-value.time().msec());
}

} // namespace EventTime
