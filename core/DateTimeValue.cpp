/*
 * Converts between QDate and QTime pairs and the day-count doubles of DateTimeValue. It also
 * formats and parses the program's fixed dd.MM.yyyy text on top of those conversions, so every
 * text path goes through toQDateTime or fromDateTime.
 */
#include "core/DateTimeValue.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

namespace DateTimeValue {

double fromDateTime(const QDate& date, const QTime& time)
{
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double fraction = time.msecsSinceStartOfDay() / kMsPerDay;
    // Subtracting gives the fraction the sign of the whole part, so trunc() in toQDateTime gets
    // the day back: daysTo -1 with a fraction of 0.25 gives -1.25.
    return days >= 0 ? days + fraction : days - fraction;
}

double fromQDateTime(const QDateTime& local)
{
    return fromDateTime(local.date(), local.time());
}

QDateTime toQDateTime(double value)
{
    // The bound keeps the later casts and addDays well inside qint64 and int, and NaN and the
    // infinities are refused here too.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return QDateTime();
    const double whole = std::trunc(value);
    // fabs turns the fraction -0.25 of -1.25 into 0.25, which is 21600000 ms, or 06:00.
    const qint64 ms = std::llround(std::fabs(value - whole) * kMsPerDay);
    QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    // Rounding can carry the time of day into the next day.
    if (ms >= static_cast<qint64>(kMsPerDay))
        return QDateTime(date.addDays(1), QTime(0, 0));
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace DateTimeValue

namespace AppFormatSettings {

QString formatDateTime(double value)
{
    return DateTimeValue::toQDateTime(value).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString formatDate(double value)
{
    return DateTimeValue::toQDateTime(value).toString(QStringLiteral("dd.MM.yyyy"));
}

std::optional<double> parseDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // A time group that is left out captures an empty string, which toInt reads as 0, so 5.3.2024
    // alone is midnight; QDate and QTime still reject 31.2 or 24:00.
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(),
                     match.captured(1).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return DateTimeValue::fromDateTime(date, time);
}

} // namespace AppFormatSettings
