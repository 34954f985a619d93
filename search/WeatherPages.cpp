/*
 * Answers the results server's weather addresses. answer() routes "/weather" and "/weather/" to
 * page() and a valid picture name under "/weather/" to picture(), and returns nothing for any
 * other path. page() reads the shared selection again on every request, then the forecast kept in
 * the cache folder, and renders it against the injected clock. Every failure along that way
 * becomes a notice page rather than an error. picture() reads a PNG from the program folder.
 */
#include "search/WeatherPages.h"

#include "feeds/FeedError.h"
#include "feeds/ForecastCache.h"
#include "search/ResultsRequestHandler.h"
#include "search/SearchLog.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Largest picture file served: 1,048,576 bytes; a bigger file is answered as not found.
constexpr qint64 kLargestPicture = 1024 * 1024;

// Only the body is set, so status and content type keep ResultsAnswer's defaults; picture() sets
// both itself where it differs.
ResultsAnswer htmlAnswer(const QString& page)
{
    ResultsAnswer answer;
    answer.body = page.toUtf8();
    return answer;
}

} // namespace

WeatherPages::WeatherPages(std::shared_ptr<const WeatherSelection> selection, QString programFolder,
                           QString cacheFolder, QLocale locale, Clock now)
    : m_selection(std::move(selection)), m_programFolder(std::move(programFolder)),
      m_cacheFolder(std::move(cacheFolder)), m_page(locale), m_now(std::move(now))
{}

// Admits 0 to 47 with no leading zero ("05.png" fails) or "na", then an optional "@2x" and ".png",
// anchored at both ends, so a name can never hold a slash or "..".
bool WeatherPages::isPictureName(const QString& name)
{
    // The 48 pictures and "na", at 1x and 2x: nothing else is served here.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:[0-9]|[1-3][0-9]|4[0-7]|na)(?:@2x)?\\.png$"));
    return pattern.match(name).hasMatch();
}

std::optional<ResultsAnswer> WeatherPages::answer(const QString& path) const
{
    if (path == QLatin1String("/weather") || path == QLatin1String("/weather/"))
        return page();
    static const QString prefix = QStringLiteral("/weather/");
    if (path.startsWith(prefix) && isPictureName(path.mid(prefix.size())))
        return picture(path.mid(prefix.size()));
    return std::nullopt;
}

ResultsAnswer WeatherPages::page() const
{
    const WeatherSelection::Value chosen = m_selection->get();
    // An empty place name shows as the title "Weather".
    const QString place = chosen.place.isEmpty() ? QStringLiteral("Weather") : chosen.place;
    if (!WeatherProviders::isPublic(chosen.provider))
        return htmlAnswer(m_page.notice(
            place, chosen.provider,
            QStringLiteral("The forecast page shows the forecasts of Open-Meteo and MET Norway; "
                           "choose one of them on the Weather tab of the settings.")));
    const auto coordinates = Coordinates::fromText(chosen.location);
    if (!coordinates)
        return htmlAnswer(
            m_page.notice(place, chosen.provider,
                          QStringLiteral("Choose your city on the Weather tab of the settings.")));
    QString error;
    const auto entry =
        ForecastCache::read(ForecastCache::path(m_cacheFolder, chosen.provider), &error);
    // The entry counts only when it was kept for these coordinates, compared in toText() form, so
    // a cache written for another city is never shown under this one.
    if (!entry || entry->location != coordinates->toText())
        return htmlAnswer(m_page.notice(
            place, chosen.provider,
            QStringLiteral("No forecast for this place has come yet. It is shown here as soon "
                           "as the weather panel has it.")));
    try {
        // The forecast is computed for the clock's current time and the chosen units; the entry's
        // own place name wins over the selection's when it has one.
        const Forecast forecast = ForecastCache::forecastOf(*entry, m_now(), chosen.units);
        return htmlAnswer(m_page.render(forecast, {entry->place.isEmpty() ? place : entry->place,
                                                   chosen.provider, entry->fetched}));
    } catch (const FeedError& failure) {
        // The reason goes only to the log; the page shows a general notice.
        qCWarning(lcSearch).noquote() << "forecast page:" << failure.what();
        return htmlAnswer(m_page.notice(place, chosen.provider,
                                        QStringLiteral("The forecast kept cannot be read.")));
    }
}

ResultsAnswer WeatherPages::picture(const QString& name) const
{
    // The folder is joined without a separator, so m_programFolder must end with one.
    QFile file(m_programFolder + QStringLiteral("Images/Weather/") + name);
    ResultsAnswer answer;
    // A missing, unreadable or oversized file gets 404 with a plain body, and the size is checked
    // before anything is read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestPicture) {
        answer.status = 404;
        answer.body = "Not Found";
        return answer;
    }
    answer.contentType = "image/png";
    answer.body = file.readAll();
    return answer;
}
