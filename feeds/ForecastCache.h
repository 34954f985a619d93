#pragma once

#include "feeds/WeatherProvider.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The last good answer of a public provider, in a file of its own beside the
// other caches, with what it was asked for: the place, the scale of its
// temperatures and MET Norway's caching headers.
struct ForecastCacheEntry
{
    WeatherProvider provider = WeatherProvider::OpenMeteo;
    QString location;  // the CityID the answer is for
    QString place;     // the CityName it was shown under
    QString units;     // "C" or "F": the scale of the answer's temperatures
    QDateTime fetched; // when it came, UTC
    QDateTime expires; // not valid: the answer said nothing
    QByteArray lastModified;
    QByteArray answer; // the provider's JSON
};

namespace ForecastCache {

// "Weather-OpenMeteo.json", "Weather-MetNorway.json".
QString fileName(WeatherProvider provider);
QString path(const QString& folder, WeatherProvider provider);

// Replaces the file whole (never half written); false with the reason in
// error when it cannot.
bool write(const QString& path, const ForecastCacheEntry& entry, QString* error = nullptr);
// Nothing (and the reason in error) for a missing, unreadable or foreign file.
std::optional<ForecastCacheEntry> read(const QString& path, QString* error = nullptr);

// The entry's forecast as seen at now, in the scale of weatherUnits. Throws
// FeedError when its answer does not read.
Forecast forecastOf(const ForecastCacheEntry& entry, const QDateTime& now,
                    const QString& weatherUnits);

// A cache file is never larger than a download may be, and a few bytes more.
constexpr qint64 kLargestFile = 5 * 1024 * 1024;

} // namespace ForecastCache
