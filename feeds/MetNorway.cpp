/*
 * Turns a MET Norway timeseries answer into a Forecast in Celsius. readStep() checks each entry
 * into a Step, and readForecast() sorts the steps by time. The last step at or before now gives
 * the current conditions, days() groups all steps into up to seven local dates, and the
 * temperatures of the next 48 hours are kept. Dates and shown times use the zone the caller
 * passes; comparisons with now use the absolute times.
 */
#include "feeds/MetNorway.h"

#include "feeds/FeedError.h"
#include "feeds/JsonFields.h"
#include "feeds/OpenMeteo.h"
#include "feeds/WeatherConditions.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <map>

namespace MetNorway {

namespace {

using namespace JsonFields;

constexpr int kDays = 7;
constexpr int kHours = 48;

// One entry of the time series.
struct Step
{
    QDateTime time;
    double temperature = 0;
    std::optional<double> humidity;
    // The symbol and precipitation of the shortest period given after it.
    QString symbol;
    int periodHours = 0;
    std::optional<double> precipitation;
};

QString symbolOf(const QJsonObject& period)
{
    // A missing or non-text symbol gives empty text; days() skips such steps when choosing a day's
    // picture.
    const QJsonValue symbol =
        period.value(QLatin1String("summary")).toObject().value(QLatin1String("symbol_code"));
    return symbol.isString() ? symbol.toString() : QString();
}

Step readStep(const QJsonValue& value)
{
    if (!value.isObject())
        throw FeedError(QStringLiteral("The answer's \"timeseries\" holds no entry"));
    const QJsonObject entry = value.toObject();
    Step step;
    // string() throws when "time" is missing or not text; text that is no ISO time is caught
    // separately below.
    step.time = QDateTime::fromString(string(entry, QStringLiteral("time")), Qt::ISODate);
    if (!step.time.isValid())
        throw FeedError(QStringLiteral("The answer's \"time\" is no time"));
    const QJsonObject data = object(entry, QStringLiteral("data"));
    const QJsonObject details =
        object(object(data, QStringLiteral("instant")), QStringLiteral("details"));
    step.temperature = number(details, QStringLiteral("air_temperature"),
                              ForecastLimits::kLowestCelsius, ForecastLimits::kHighestCelsius);
    step.humidity = optionalNumber(details.value(QLatin1String("relative_humidity")),
                                   QStringLiteral("relative_humidity"), 0, 100);
    // Periods are tried shortest first, and the first one present wins. A step with next_6_hours
    // and next_12_hours but no next_1_hours gets the 6-hour symbol, precipitation and periodHours
    // 6.
    for (const auto& [key, hours] : {std::pair{"next_1_hours", 1}, std::pair{"next_6_hours", 6},
                                     std::pair{"next_12_hours", 12}}) {
        const QJsonValue periodValue = data.value(QLatin1String(key));
        if (periodValue.isUndefined())
            continue;
        if (!periodValue.isObject())
            throw FeedError(
                QStringLiteral("The answer's \"%1\" is no object").arg(QLatin1String(key)));
        const QJsonObject period = periodValue.toObject();
        step.symbol = symbolOf(period);
        step.periodHours = hours;
        // A missing details object or precipitation_amount gives nothing rather than an error:
        // toObject() of a missing value is empty, and optionalNumber() accepts an absent value.
        step.precipitation = optionalNumber(period.value(QLatin1String("details"))
                                                .toObject()
                                                .value(QLatin1String("precipitation_amount")),
                                            QStringLiteral("precipitation_amount"), 0,
                                            ForecastLimits::kMostPrecipitationMm);
        break;
    }
    return step;
}

void setCondition(const QString& symbol, int& picture, QString& caption)
{
    const WeatherConditions::Condition condition = WeatherConditions::fromMetSymbol(symbol);
    picture = condition.picture;
    caption = condition.caption;
}

std::vector<Forecast::Day> days(const std::vector<Step>& steps, const QDateTime& now,
                                const QTimeZone& zone)
{
    struct Collected
    {
        Forecast::Day day;
        bool hasTemperature = false;
        // The symbol of the period nearest noon, counted in minutes from it.
        int symbolDistance = 24 * 60;
    };
    std::map<QDate, Collected> byDate;
    const QDate today = now.toTimeZone(zone).date();
    // Precipitation comes for overlapping periods: each hour is counted once.
    QDateTime countedUntil;
    for (const Step& step : steps) {
        const QDateTime local = step.time.toTimeZone(zone);
        const QDate date = local.date();
        // Steps before today's local date are dropped. Once seven dates are held, only those dates
        // take more steps; as the steps are sorted, later dates are cut. Steps spanning nine dates
        // from today give today up to today plus six.
        if (date < today || (byDate.size() == kDays && !byDate.contains(date)))
            continue;
        Collected& collected = byDate[date];
        collected.day.date = date;
        if (!collected.hasTemperature) {
            collected.day.minimum = collected.day.maximum = step.temperature;
            collected.hasTemperature = true;
        } else {
            collected.day.minimum = std::min(collected.day.minimum, step.temperature);
            collected.day.maximum = std::max(collected.day.maximum, step.temperature);
        }
        // countedUntil is the end of the last period counted, and a step starting inside it is
        // skipped. A 6-hour step at 12:00 counts 12:00 to 18:00, so steps at 13:00 to 17:00 add
        // nothing. A 1-hour step at 10:00 sets 11:00, and the 11:00 step counts again.
        if (step.precipitation && (!countedUntil.isValid() || step.time >= countedUntil)) {
            collected.day.precipitation =
                collected.day.precipitation.value_or(0) + *step.precipitation;
            countedUntil = step.time.addSecs(step.periodHours * 3600);
        }
        const QTime noon(12, 0);
        // Minutes from noon either way: 09:00 gives 180 and 13:00 gives 60, so 13:00's symbol
        // replaces 09:00's.
        const int distance = std::abs(local.time().secsTo(noon)) / 60;
        if (!step.symbol.isEmpty() && distance < collected.symbolDistance) {
            collected.symbolDistance = distance;
            setCondition(step.symbol, collected.day.picture, collected.day.caption);
        }
    }
    std::vector<Forecast::Day> result;
    // std::map iterates in date order, so the days come out sorted.
    for (const auto& [date, collected] : byDate)
        result.push_back(collected.day);
    return result;
}

} // namespace

QString forecastUrl(const QString& address, const Coordinates& place)
{
    // Both coordinates are written by Coordinates::number, so one place always gives the same
    // query text.
    return OpenMeteo::withQuery(address, QStringLiteral("lat=%1&lon=%2")
                                             .arg(Coordinates::number(place.latitude),
                                                  Coordinates::number(place.longitude)));
}

Forecast readForecast(const QByteArray& answer, const QDateTime& now, const QTimeZone& zone)
{
    const QJsonObject properties = object(parseObject(answer), QStringLiteral("properties"));
    const QJsonArray series = array(properties, QStringLiteral("timeseries"));
    if (series.isEmpty())
        throw FeedError(QStringLiteral("The answer's \"timeseries\" is empty"));
    std::vector<Step> steps;
    steps.reserve(static_cast<size_t>(series.size()));
    for (const QJsonValue& value : series)
        steps.push_back(readStep(value));
    // Sorted because upper_bound below and the precipitation counting in days() both rely on time
    // order.
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.time < b.time; });

    // upper_bound finds the first step after now, and the one before it is the last at or before
    // now. With steps at 10:00 and 11:00 and now at 10:40, current is 10:00; when now precedes
    // every step, the first step is used.
    const auto later =
        std::upper_bound(steps.begin(), steps.end(), now,
                         [](const QDateTime& t, const Step& s) { return t < s.time; });
    const Step& current = later == steps.begin() ? steps.front() : *(later - 1);
    // Humidity may be missing from any step, but the current conditions need it.
    if (!current.humidity)
        throw FeedError(QStringLiteral("The answer's \"relative_humidity\" is missing"));

    Forecast forecast;
    forecast.units = QStringLiteral("C");
    forecast.today = now.toTimeZone(zone).date();
    forecast.current.time = current.time.toTimeZone(zone);
    forecast.current.temperature = current.temperature;
    forecast.current.humidity = *current.humidity;
    setCondition(current.symbol, forecast.current.picture, forecast.current.caption);
    // Day or night follows only the symbol's suffix; a step with no symbol counts as day.
    forecast.current.isDay = !current.symbol.endsWith(QLatin1String("_night"));
    forecast.days = days(steps, now, zone);
    // The hours run from just after one hour ago up to 48 hours ahead, with at most 48 entries.
    // With now at 10:30, a step at 09:30 is left out and one at 10:00 is kept.
    const QDateTime from = now.addSecs(-3600);
    const QDateTime until = now.addSecs(kHours * 3600);
    for (const Step& step : steps) {
        if (step.time > from && step.time <= until && forecast.hours.size() < kHours)
            forecast.hours.push_back({step.time.toTimeZone(zone), step.temperature});
    }
    return forecast;
}

} // namespace MetNorway
