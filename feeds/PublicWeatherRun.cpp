/*
 * Turns the chosen public provider's forecast into the weather panel's values, in one run per
 * call. The run reads the provider's cache file and discards it when it belongs to another place.
 * A fresh MET Norway answer is then shown without asking again. Otherwise the run checks
 * connectivity, fetches (conditionally for MET Norway), reads the answer, keeps it and shows it.
 * Any exception ends the run in the view's error state and a logged warning.
 */
#include "feeds/PublicWeatherRun.h"

#include "feeds/FeedError.h"
#include "feeds/FeedFetcher.h"
#include "feeds/FeedsLog.h"
#include "feeds/ForecastCache.h"
#include "feeds/HttpCaching.h"
#include "feeds/MetNorway.h"
#include "feeds/OpenMeteo.h"

#include <cmath>

// MET Norway's address takes only the address and the place; any other provider goes to
// Open-Meteo, whose request also carries the unit setting.
QString publicForecastUrl(const PublicWeatherInputs& inputs)
{
    if (inputs.provider == WeatherProvider::MetNorway)
        return MetNorway::forecastUrl(inputs.address, inputs.place);
    return OpenMeteo::forecastUrl(inputs.address, inputs.place, inputs.WeatherUnits);
}

WeatherDocument::Values panelValues(const Forecast& forecast, const QString& weatherUnits,
                                    const QString& programFolder)
{
    // The forecast is converted to the setting's scale before any text is made, so an answer read
    // in the other scale still shows correct numbers under the setting's sign.
    const QString scale = temperatureScale(weatherUnits);
    const Forecast shown = forecast.inUnits(scale);
    WeatherDocument::Values values;
    values.Temp = temperatureText(shown.current.temperature, scale);
    // Rounded to whole percent with no decimals, e.g. 63.6 gives "64 %".
    values.Humidity =
        QString::number(std::round(shown.current.humidity), 'f', 0) + QStringLiteral(" %");
    // A negative picture (no picture of its own) becomes "-", which iconFile maps to na.png.
    values.Icon =
        shown.current.picture < 0 ? QStringLiteral("-") : QString::number(shown.current.picture);
    values.IconFile = WeatherDocument::iconFile(values.Icon, programFolder);
    return values;
}

namespace {

// A failed write is only logged: the run has already read the answer, so nothing else depends on
// the cache succeeding.
void keep(const QString& path, const ForecastCacheEntry& entry)
{
    QString error;
    // The values are on show already; the next run tries again.
    if (!ForecastCache::write(path, entry, &error))
        qCWarning(lcFeeds).noquote()
            << "weather: cannot keep the answer in" << path << "-" << error;
}

} // namespace

void runPublicWeather(const PublicWeatherInputs& inputs, FeedFetcher& fetcher, WeatherView& view,
                      const FeedHandOver& handOver)
{
    // Loading is shown before the try, so even a run that fails at once leaves the view in a
    // defined state.
    handOver.show([&] { view.StartLoading(); });
    try {
        // One instant is taken for the whole run, so freshness, the fetched stamp and the forecast
        // hours all agree.
        const QDateTime now = inputs.now.isValid() ? inputs.now : QDateTime::currentDateTimeUtc();
        const QString cachePath = ForecastCache::path(inputs.CacheFolder, inputs.provider);
        const QString location = inputs.place.toText();
        std::optional<ForecastCacheEntry> cached = ForecastCache::read(cachePath);
        // The answer kept for another place is no weather of this one.
        if (cached && cached->location != location)
            cached.reset();
        // Only called on paths where cached holds an entry.
        const auto showCached = [&](DataSource source) {
            const WeatherDocument::Values values =
                panelValues(ForecastCache::forecastOf(*cached, now, inputs.WeatherUnits),
                            inputs.WeatherUnits, inputs.ProgramFolder);
            handOver.show([&] { view.ShowWeather(values, source); });
        };
        const bool metNorway = inputs.provider == WeatherProvider::MetNorway;
        // Only MET Norway answers are reused without a request while they are fresh; Open-Meteo is
        // asked on every online run.
        if (metNorway && cached && HttpCaching::isFresh(cached->expires, cached->fetched, now)) {
            qCInfo(lcFeeds).noquote()
                << "weather: MET Norway's forecast holds until"
                << cached->expires.toString(Qt::ISODate) << "- not asked again before";
            showCached(DataSource::Download);
            return;
        }
        FetchRequest request{publicForecastUrl(inputs), {}};
        // Offline, the offline state is shown first and then, if an answer for this place is kept,
        // its values marked as coming from the cache.
        if (!fetcher.InternetAvailable()) {
            qCInfo(lcFeeds).noquote() << "weather: offline, not asking" << request.url;
            handOver.show([&] { view.ShowOffline(); });
            if (cached)
                showCached(DataSource::Cache);
            return;
        }
        // The kept Last-Modified makes the request conditional; a "not modified" reply then reuses
        // the kept body below.
        if (metNorway && cached)
            request.ifModifiedSince = cached->lastModified;
        qCInfo(lcFeeds).noquote() << "weather: asking" << request.url;
        const FetchAnswer answer = fetcher.fetch(request);
        // 203 is only logged; its body is read like any other answer.
        if (answer.status == 203)
            qCWarning(lcFeeds).noquote() << "weather: the service says the version asked for is "
                                            "deprecated or in trial:"
                                         << request.url;
        ForecastCacheEntry entry;
        // A "not modified" reply with nothing kept cannot be shown and ends in the error view.
        if (answer.notModified()) {
            if (!cached)
                throw FeedError(
                    QStringLiteral("The answer was \"not modified\", but none is kept"));
            entry = *cached;
        } else {
            entry.answer = answer.body;
            entry.lastModified = answer.lastModified;
        }
        // These are refreshed even for "not modified", so the fetched time and the expiry come
        // from this reply and the freshness window restarts.
        entry.provider = inputs.provider;
        entry.location = location;
        entry.place = inputs.CityName;
        entry.fetched = now;
        entry.expires = HttpCaching::parseDate(answer.expires);
        // Only an answer that reads whole replaces the one kept.
        const Forecast forecast = WeatherProviders::readAnswer(
            inputs.provider, entry.answer, now, temperatureScale(inputs.WeatherUnits));
        // Records the scale the read forecast is in alongside the kept body.
        entry.units = forecast.units;
        const WeatherDocument::Values values =
            panelValues(forecast, inputs.WeatherUnits, inputs.ProgramFolder);
        // The cache is written only after readAnswer and panelValues succeeded; a throw above
        // skips both keep and show.
        handOver.keep([&] { keep(cachePath, entry); });
        handOver.show([&] { view.ShowWeather(values, DataSource::Download); });
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "weather:" << error.what();
        handOver.show([&] { view.ShowError(); });
    }
}
