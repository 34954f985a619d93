#pragma once

#include "feeds/FeedRuns.h"
#include "feeds/Forecast.h"
#include "feeds/WeatherProvider.h"

#include <QDateTime>
#include <QString>

class FeedFetcher;

// One weather run of a public provider (Open-Meteo, MET Norway): probe, ask,
// read, keep the answer in the provider's cache and hand the panel's values
// over; offline, the cached answer of the same place. MET Norway is not
// asked before its answer expires, and then with If-Modified-Since.
struct PublicWeatherInputs
{
    WeatherProvider provider = WeatherProvider::OpenMeteo;
    Coordinates place;
    QString CityName;
    QString WeatherUnits;
    QString ProgramFolder; // the weather pictures
    QString CacheFolder;   // the provider's kept answer
    // The provider's address (OpenMeteoForecastUrl or MetNorwayUrl).
    QString address;
    // Not valid: the clock's time when the run starts.
    QDateTime now;
};

QString publicForecastUrl(const PublicWeatherInputs& inputs);
// The panel's texts and picture for a forecast in the scale of weatherUnits.
WeatherDocument::Values panelValues(const Forecast& forecast, const QString& weatherUnits,
                                    const QString& programFolder);
void runPublicWeather(const PublicWeatherInputs& inputs, FeedFetcher& fetcher, WeatherView& view,
                      const FeedHandOver& handOver);
