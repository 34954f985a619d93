#pragma once

#include "feeds/Forecast.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

// MET Norway's Locationforecast 2.0, compact: a time series of instants
// (temperature, humidity) with the symbol and precipitation of the hour, six
// and twelve hours after each. Its temperatures are always in Celsius.
namespace MetNorway {

inline constexpr char kForecastUrl[] = "https://api.met.no/weatherapi/locationforecast/2.0/compact";

// The address (with scheme and path, an own query kept) and "lat=..&lon=..",
// at most four decimals as the service asks.
QString forecastUrl(const QString& address, const Coordinates& place);

// Reads a compact answer as seen at now: the current conditions are those of
// the latest instant not after now (else the first), the days are the dates
// in zone from now's on (at most 7), the hours those from now's hour on (at
// most 48). Throws FeedError for anything but a whole forecast.
Forecast readForecast(const QByteArray& answer, const QDateTime& now,
                      const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace MetNorway
