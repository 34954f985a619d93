#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What the public weather providers answer, read into one shape: the current
// conditions, the next days and the next hours' temperature. Temperatures
// are in the scale of units ("C" or "F").
struct Forecast
{
    QString units = QStringLiteral("C");
    // The place's date when the answer was read: the days start with it.
    QDate today;

    struct Now
    {
        QDateTime time;
        double temperature = 0;
        double humidity = 0; // percent
        int picture = -1;    // a picture of Images/Weather, -1 for "na"
        QString caption;
        bool isDay = true;
    };
    Now current;

    struct Day
    {
        QDate date;
        double minimum = 0;
        double maximum = 0;
        std::optional<double> precipitation; // millimetres
        int picture = -1;
        QString caption;
    };
    std::vector<Day> days;

    struct Hour
    {
        QDateTime time;
        double temperature = 0;
    };
    std::vector<Hour> hours;

    // The same forecast with its temperatures in the scale to ("C" or "F").
    Forecast inUnits(const QString& to) const;
};

// The scale a WeatherUnits setting shows: "F" for "F", "C" for anything else.
QString temperatureScale(const QString& weatherUnits);
// "21°C": whole degrees, never "-0".
QString temperatureText(double value, const QString& units);
double convertTemperature(double value, const QString& from, const QString& to);

// Where a public provider's forecast is for. CityID keeps it as
// "latitude,longitude"; four decimals (about 10 m) are all a forecast needs,
// and MET Norway asks for no more, so that answers can be cached.
struct Coordinates
{
    double latitude = 0;
    double longitude = 0;

    // "52.5244,13.4105"; trailing zeros dropped.
    QString toText() const;
    // Nothing for text that is no pair of coordinates on the globe (an id of
    // the XML service, an empty setting).
    static std::optional<Coordinates> fromText(const QString& text);
    static QString number(double value);
};

// Plausible values of the weather on this planet: anything outside is a
// broken answer, not weather.
namespace ForecastLimits {
constexpr double kLowestCelsius = -100;
constexpr double kHighestCelsius = 70;
constexpr double kMostPrecipitationMm = 2000;
} // namespace ForecastLimits
