/*
 * Builds Open-Meteo forecast and geocoding request addresses and reads their JSON answers into
 * Forecast and Place values. readForecast rejects error answers first. It then fixes the answer's
 * units and the place's fixed-offset zone, because every temperature range check and every time
 * below depends on them, and reads the current conditions, the days and the hours in turn. Fields
 * are checked through the JsonFields helpers against ranges: a wrong type, length or value throws
 * FeedError, while days and hours the models leave empty are skipped. readPlaces turns a geocoding
 * answer into places; an absent result list means nothing was found.
 */
#include "feeds/OpenMeteo.h"

#include "feeds/FeedError.h"
#include "feeds/JsonFields.h"
#include "feeds/WeatherConditions.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <QUrl>

namespace OpenMeteo {

namespace {

using namespace JsonFields;

constexpr int kLargestCode = 999;
// 18 hours, 64800 seconds, each way bounds the place's UTC offset.
constexpr int kLargestOffsetSeconds = 18 * 3600;

struct TemperatureRange
{
    double lowest;
    double highest;
};

TemperatureRange rangeIn(const QString& units)
{
    // The Celsius limits converted into the answer's units, so a Fahrenheit answer is checked
    // against Fahrenheit bounds.
    return {convertTemperature(ForecastLimits::kLowestCelsius, QStringLiteral("C"), units),
            convertTemperature(ForecastLimits::kHighestCelsius, QStringLiteral("C"), units)};
}

void refuseErrorAnswer(const QJsonObject& root)
{
    // Called before any field is read, so a refusal is reported with its reason rather than as a
    // missing field.
    if (root.value(QLatin1String("error")).toBool())
        throw FeedError(QStringLiteral("Open-Meteo refused the request: %1")
                            .arg(root.value(QLatin1String("reason")).toString()));
}

QString unitsOf(const QJsonObject& root, const QString& assumedUnits)
{
    const QJsonValue stated = root.value(QLatin1String("current_units"))
                                  .toObject()
                                  .value(QLatin1String("temperature_2m"));
    if (!stated.isString())
        return assumedUnits;
    // Any stated unit holding 'F', such as "°F", counts as Fahrenheit and any other text as
    // Celsius; only an absent or non-text unit falls back to assumedUnits.
    return stated.toString().contains(QLatin1Char('F')) ? QStringLiteral("F") : QStringLiteral("C");
}

QDateTime placeTime(const QJsonValue& value, const QString& name, const QTimeZone& zone)
{
    // A time without offset parses as local; setTimeZone keeps its clock fields and ties them to
    // zone, so 14:00 in a +3600 zone is 13:00 UTC.
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!value.isString() || !time.isValid())
        throw FeedError(QStringLiteral("The answer's \"%1\" is no time").arg(name));
    time.setTimeZone(zone);
    return time;
}

// The arrays of a daily or hourly block, all of one length and not empty.
std::vector<QJsonArray> columns(const QJsonObject& block, const QString& blockName,
                                std::initializer_list<const char*> keys)
{
    std::vector<QJsonArray> result;
    for (const char* key : keys) {
        result.push_back(array(block, QString::fromLatin1(key)));
        // Each column is compared with the first, so one short list rejects the whole block;
        // afterwards only the first needs the emptiness check.
        if (result.back().size() != result.front().size())
            throw FeedError(
                QStringLiteral("The answer's %1 lists differ in length").arg(blockName));
    }
    if (result.front().isEmpty())
        throw FeedError(QStringLiteral("The answer's %1 list is empty").arg(blockName));
    return result;
}

Forecast::Now readCurrent(const QJsonObject& root, const QTimeZone& zone, const QString& units)
{
    const QJsonObject current = object(root, QStringLiteral("current"));
    const TemperatureRange range = rangeIn(units);
    Forecast::Now now;
    now.time =
        placeTime(current.value(QLatin1String("time")), QStringLiteral("current.time"), zone);
    now.temperature =
        number(current, QStringLiteral("temperature_2m"), range.lowest, range.highest);
    now.humidity = number(current, QStringLiteral("relative_humidity_2m"), 0, 100);
    const QJsonValue isDay = current.value(QLatin1String("is_day"));
    // An answer without is_day counts as day; a present one must be 0 or 1.
    now.isDay = isDay.isUndefined() || integer(isDay, QStringLiteral("is_day"), 0, 1) == 1;
    const WeatherConditions::Condition condition =
        WeatherConditions::fromWmo(integer(current.value(QLatin1String("weather_code")),
                                           QStringLiteral("weather_code"), 0, kLargestCode),
                                   now.isDay);
    now.picture = condition.picture;
    now.caption = condition.caption;
    return now;
}

std::vector<Forecast::Day> readDays(const QJsonObject& root, const QString& units,
                                    const QDate& today)
{
    const std::vector<QJsonArray> daily = columns(
        object(root, QStringLiteral("daily")), QStringLiteral("daily"),
        {"time", "temperature_2m_min", "temperature_2m_max", "weather_code", "precipitation_sum"});
    const TemperatureRange range = rangeIn(units);
    std::vector<Forecast::Day> days;
    // Stops after kDays kept days, not kDays entries read, so skipped past days do not shorten the
    // forecast.
    for (qsizetype i = 0; i < daily[0].size() && days.size() < kDays; ++i) {
        Forecast::Day day;
        day.date = QDate::fromString(daily[0][i].toString(), Qt::ISODate);
        if (!day.date.isValid())
            throw FeedError(QStringLiteral("The answer's \"daily.time\" holds no date"));
        if (day.date < today)
            continue; // a cached answer read on a later day
        const auto minimum = optionalNumber(daily[1][i], QStringLiteral("temperature_2m_min"),
                                            range.lowest, range.highest);
        const auto maximum = optionalNumber(daily[2][i], QStringLiteral("temperature_2m_max"),
                                            range.lowest, range.highest);
        // The models end somewhere: a day they no longer reach is left out.
        if (!minimum || !maximum)
            continue;
        day.minimum = *minimum;
        day.maximum = *maximum;
        // A null code leaves picture and caption at Forecast::Day's defaults; daily codes are
        // always read as daytime.
        if (!daily[3][i].isNull()) {
            const WeatherConditions::Condition condition = WeatherConditions::fromWmo(
                integer(daily[3][i], QStringLiteral("daily.weather_code"), 0, kLargestCode), true);
            day.picture = condition.picture;
            day.caption = condition.caption;
        }
        // The sum may be absent; when present it must lie between 0 and kMostPrecipitationMm.
        day.precipitation = optionalNumber(daily[4][i], QStringLiteral("precipitation_sum"), 0,
                                           ForecastLimits::kMostPrecipitationMm);
        days.push_back(day);
    }
    return days;
}

std::vector<Forecast::Hour> readHours(const QJsonObject& root, const QTimeZone& zone,
                                      const QString& units, const QDateTime& now)
{
    const std::vector<QJsonArray> hourly =
        columns(object(root, QStringLiteral("hourly")), QStringLiteral("hourly"),
                {"time", "temperature_2m"});
    const TemperatureRange range = rangeIn(units);
    // With now at 14:20, from is 13:20, so the 14:00 hour under way is kept and 13:00 dropped; the
    // comparison is between instants, whatever the zones.
    const QDateTime from = now.addSecs(-3600);
    std::vector<Forecast::Hour> hours;
    for (qsizetype i = 0; i < hourly[0].size() && hours.size() < kHours; ++i) {
        const QDateTime time = placeTime(hourly[0][i], QStringLiteral("hourly.time"), zone);
        const auto temperature = optionalNumber(
            hourly[1][i], QStringLiteral("hourly.temperature_2m"), range.lowest, range.highest);
        // Hours with a null temperature are skipped, and kHours counts only kept hours.
        if (time > from && temperature)
            hours.push_back({time, *temperature});
    }
    return hours;
}

QString optionalText(const QJsonObject& result, const char* key)
{
    const QJsonValue value = result.value(QLatin1String(key));
    // Missing and null both give an empty text; any other value that is not a string throws.
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw FeedError(QStringLiteral("The answer's \"%1\" is no text").arg(QLatin1String(key)));
    return value.toString().trimmed();
}

} // namespace

QString withQuery(const QString& address, const QString& query)
{
    // An address already holding "?key=1" gets "&" before query, one without gets "?".
    return address + (address.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           query;
}

QString forecastUrl(const QString& address, const Coordinates& place, const QString& weatherUnits)
{
    // timezone=auto asks for times in the place's zone, which readForecast reads back from
    // utc_offset_seconds.
    QString query =
        QStringLiteral("latitude=%1&longitude=%2"
                       "&current=temperature_2m,relative_humidity_2m,weather_code,is_day"
                       "&daily=weather_code,temperature_2m_max,temperature_2m_min,"
                       "precipitation_sum"
                       "&hourly=temperature_2m&forecast_days=%3&forecast_hours=%4"
                       "&timezone=auto")
            .arg(Coordinates::number(place.latitude), Coordinates::number(place.longitude))
            .arg(kDays)
            .arg(kHours);
    // Only Fahrenheit is requested explicitly; otherwise no unit parameter is sent.
    if (temperatureScale(weatherUnits) == QLatin1String("F"))
        query += QStringLiteral("&temperature_unit=fahrenheit");
    return withQuery(address, query);
}

Forecast readForecast(const QByteArray& answer, const QDateTime& now, const QString& assumedUnits)
{
    const QJsonObject root = parseObject(answer);
    refuseErrorAnswer(root);
    // A fixed-offset zone built from the answer, accepted only within plus or minus 18 hours.
    const QTimeZone zone(integer(root.value(QLatin1String("utc_offset_seconds")),
                                 QStringLiteral("utc_offset_seconds"), -kLargestOffsetSeconds,
                                 kLargestOffsetSeconds));
    Forecast forecast;
    forecast.units = unitsOf(root, assumedUnits);
    // today is the place's date at now, which can differ from the user's own date near midnight.
    forecast.today = now.toTimeZone(zone).date();
    forecast.current = readCurrent(root, zone, forecast.units);
    forecast.days = readDays(root, forecast.units, forecast.today);
    forecast.hours = readHours(root, zone, forecast.units, now);
    return forecast;
}

QString Place::displayName() const
{
    QStringList parts;
    // Empty parts and repeats are dropped: name and country both "Monaco" with an empty region
    // give "Monaco".
    for (const QString& part : {name, region, country}) {
        if (!part.isEmpty() && !parts.contains(part))
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString geocodingUrl(const QString& address, const QString& name)
{
    // The trimmed name is percent-encoded so spaces and non-ASCII letters survive in the query;
    // results are asked for in English.
    return withQuery(address, QStringLiteral("name=%1&count=%2&language=en&format=json")
                                  .arg(QString::fromLatin1(QUrl::toPercentEncoding(name.trimmed())))
                                  .arg(kPlaces));
}

std::vector<Place> readPlaces(const QByteArray& answer)
{
    const QJsonObject root = parseObject(answer);
    refuseErrorAnswer(root);
    // Nothing found: the answer has no results at all.
    if (!root.contains(QLatin1String("results")))
        return {};
    std::vector<Place> places;
    // Each result must be an object with a non-empty name and coordinates in range; one bad result
    // throws for the whole answer.
    for (const QJsonValue& value : array(root, QStringLiteral("results"))) {
        if (!value.isObject())
            throw FeedError(QStringLiteral("The answer's \"results\" holds no place"));
        const QJsonObject result = value.toObject();
        Place place;
        place.name = string(result, QStringLiteral("name")).trimmed();
        if (place.name.isEmpty())
            throw FeedError(QStringLiteral("The answer holds a place without a name"));
        place.region = optionalText(result, "admin1");
        place.country = optionalText(result, "country");
        place.countryCode = optionalText(result, "country_code");
        place.coordinates = {number(result, QStringLiteral("latitude"), -90, 90),
                             number(result, QStringLiteral("longitude"), -180, 180)};
        places.push_back(place);
    }
    return places;
}

} // namespace OpenMeteo
