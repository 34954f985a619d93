/*
 * Temperature text and conversion between Celsius and Fahrenheit, a copy of a Forecast in the
 * other scale, and coordinates written as "latitude,longitude" text with up to four decimals and
 * read back with range checks.
 */
#include "feeds/Forecast.h"

#include <QStringList>

#include <cmath>

QString temperatureScale(const QString& weatherUnits)
{
    // Any setting other than "F" counts as Celsius.
    return weatherUnits == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("C");
}

QString temperatureText(double value, const QString& units)
{
    // -0.4 rounds to -0.0, which is reset to 0.0 so the text reads "0°C".
    double rounded = std::round(value);
    if (rounded == 0.0)
        rounded = 0.0; // never "-0"
    return QString::number(rounded, 'f', 0) + QChar(0x00B0) + units;
}

double convertTemperature(double value, const QString& from, const QString& to)
{
    if (from == to)
        return value;
    // Any target other than "F" is treated as Celsius: 212 F gives (212 - 32) * 5 / 9 = 100.
    return to == QLatin1String("F") ? value * 9.0 / 5.0 + 32.0 : (value - 32.0) * 5.0 / 9.0;
}

Forecast Forecast::inUnits(const QString& to) const
{
    Forecast result = *this;
    result.units = to;
    // In the same scale, the copy comes back with only its units field set.
    if (to == units)
        return result;
    result.current.temperature = convertTemperature(current.temperature, units, to);
    for (Day& day : result.days) {
        day.minimum = convertTemperature(day.minimum, units, to);
        day.maximum = convertTemperature(day.maximum, units, to);
    }
    for (Hour& hour : result.hours)
        hour.temperature = convertTemperature(hour.temperature, units, to);
    return result;
}

QString Coordinates::number(double value)
{
    // 51.5 prints as "51.5000", and the zeros are cut to "51.5". 12 ends as "12" once the bare
    // point goes. A remaining "-0" becomes "0".
    QString text = QString::number(std::round(value * 10000.0) / 10000.0, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString Coordinates::toText() const
{
    return number(latitude) + QLatin1Char(',') + number(longitude);
}

std::optional<Coordinates> Coordinates::fromText(const QString& text)
{
    // Exactly one comma is required: "12" and "1,2,3" are refused.
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2)
        return std::nullopt;
    bool latitudeOk = false;
    bool longitudeOk = false;
    const Coordinates place{parts[0].trimmed().toDouble(&latitudeOk),
                            parts[1].trimmed().toDouble(&longitudeOk)};
    // Refuses unparsable or non-finite parts, latitudes beyond ±90 and longitudes beyond ±180.
    if (!latitudeOk || !longitudeOk || !std::isfinite(place.latitude) ||
        !std::isfinite(place.longitude) || std::abs(place.latitude) > 90 ||
        std::abs(place.longitude) > 180)
        return std::nullopt;
    return place;
}
