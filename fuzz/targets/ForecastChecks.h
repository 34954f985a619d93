/*
 * Shared checks for the forecast fuzz targets. A forecast that a reader returns must stay within
 * the day and hour counts asked for. Its temperatures must be finite and within ForecastLimits
 * once converted to Celsius, its humidity within 0 to 100 and its pictures within -1 to 47. Its
 * rendered page must neither show the place name unescaped nor print a non-number. Any breach ends
 * the run through fuzzFailure.
 */
#pragma once

#include "feeds/Forecast.h"
#include "fuzz/targets/FuzzSupport.h"
#include "search/ForecastPage.h"

#include <cmath>

// What any forecast that reads must keep to, and its page must show.
inline void checkForecast(const Forecast& forecast, size_t days, size_t hours)
{
    if (forecast.days.size() > days || forecast.hours.size() > hours)
        fuzzFailure("more days or hours than asked for");
    // The raw value must be finite; the 1e-6 slack lets a value at a limit survive rounding in the
    // conversion.
    const auto plausible = [&](double value) {
        const double celsius = convertTemperature(value, forecast.units, QStringLiteral("C"));
        return std::isfinite(value) && celsius >= ForecastLimits::kLowestCelsius - 1e-6 &&
               celsius <= ForecastLimits::kHighestCelsius + 1e-6;
    };
    if (!plausible(forecast.current.temperature) || forecast.current.humidity < 0 ||
        forecast.current.humidity > 100 || forecast.current.picture < -1 ||
        forecast.current.picture > 47)
        fuzzFailure("current conditions out of range");
    for (const Forecast::Day& day : forecast.days) {
        if (!plausible(day.minimum) || !plausible(day.maximum) || day.picture < -1 ||
            day.picture > 47)
            fuzzFailure("a day out of range");
    }
    for (const Forecast::Hour& hour : forecast.hours) {
        if (!plausible(hour.temperature))
            fuzzFailure("an hour out of range");
    }
    // Built once for all inputs, in the C locale, so numbers print the same way on every run.
    static const ForecastPage pages(QLocale::c());
    const QString page =
        pages.render(forecast, {QStringLiteral("<hostile>"), WeatherProvider::OpenMeteo, {}});
    if (page.contains(QLatin1String("<hostile>")) || page.contains(QLatin1String("nan")) ||
        page.contains(QLatin1String("inf\"")))
        fuzzFailure("the page shows unescaped text or a number that is none");
}
