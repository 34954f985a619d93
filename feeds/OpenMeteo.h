#pragma once

#include "feeds/Forecast.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

// Open-Meteo: its forecast API (current conditions, 7 days, 48 hours) and its
// geocoding API, which the city search of both public providers uses.
namespace OpenMeteo {

inline constexpr char kForecastUrl[] = "https://api.open-meteo.com/v1/forecast";
inline constexpr char kGeocodingUrl[] = "https://geocoding-api.open-meteo.com/v1/search";
inline constexpr int kDays = 7;
inline constexpr int kHours = 48;
inline constexpr int kPlaces = 10;

// The forecast request for place: the address (with its scheme and path, an
// own query kept) followed by the query the forecast API documents.
QString forecastUrl(const QString& address, const Coordinates& place, const QString& weatherUnits);

// Reads a forecast answer; its times are the place's own. The hours are those
// from now's hour on, at most kHours. The scale is what the answer states,
// else assumedUnits. Throws FeedError for anything but a whole forecast.
Forecast readForecast(const QByteArray& answer, const QDateTime& now,
                      const QString& assumedUnits = QStringLiteral("C"));

struct Place
{
    QString name;
    QString region;
    QString country;
    Coordinates coordinates;
    QString countryCode; // "DE"

    // "Berlin, Land Berlin, Germany": the parts it has, none twice.
    QString displayName() const;
};

QString geocodingUrl(const QString& address, const QString& name);
// The places found, best first; none when the search found nothing. Throws
// FeedError for an answer that is no search result.
std::vector<Place> readPlaces(const QByteArray& answer);

// address + "?" (or "&" when it has a query already) + query.
QString withQuery(const QString& address, const QString& query);

} // namespace OpenMeteo
