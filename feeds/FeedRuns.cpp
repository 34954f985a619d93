#include "feeds/FeedRuns.h"

#include "core/DateTimeValue.h"
#include "feeds/FeedError.h"
#include "feeds/FeedFetcher.h"
#include "feeds/FeedsLog.h"
#include "feeds/UseXML.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

void saveCache(const UseXML& xml, const QString& path)
{
    try {
        xml.XMLSave(path);
    } catch (const FeedError& error) {
        // The data is on show already; the next run tries again.
        qCWarning(lcFeeds).noquote() << error.what();
    }
}

// Feeds date their items in GMT and the dates are read without their zone:
// an item without a date is dated when it was downloaded, in GMT as well, so
// the user's zone setting moves both alike.
double asFeedDate(const QDateTime& time)
{
    return DateTimeValue::fromQDateTime(time.toUTC());
}

NewsDocument::Reading readNews(const UseXML& xml, const QDateTime& downloaded)
{
    NewsDocument::Reading reading = NewsDocument::read(xml.document(), asFeedDate(downloaded));
    if (reading.shape == NewsDocument::Shape::Unknown)
        throw FeedError(QStringLiteral("The document is neither an RSS, an RDF nor an Atom feed"));
    return reading;
}

// Fills the table and the slots; throws when the feed stopped at a bad item
// or had none, after the items before it went into the table.
void showNews(const NewsDocument::Reading& reading, NewsView& view)
{
    view.ClearNews();
    view.AddItems(reading.items);
    if (!reading.error.isEmpty())
        throw FeedError(reading.error);
    if (reading.items.empty())
        throw FeedError(QStringLiteral("The feed holds no item"));
}

} // namespace

QString weatherCacheFile(const QString& cacheFolder)
{
    return cacheFolder + QStringLiteral("Weater.xml");
}

void runWeather(const WeatherRunInputs& inputs, FeedFetcher& fetcher, WeatherView& view)
{
    UseXML xml;
    xml.XMLInit();
    view.StartLoading();
    try {
        const QString cache = weatherCacheFile(inputs.CacheFolder);
        if (fetcher.InternetAvailable()) {
            const QString url =
                WeatherDocument::requestUrl(inputs.WeatherHost, inputs.CityID, inputs.WeatherUnits);
            if (!xml.XMLLoad(url, fetcher))
                throw FeedError(xml.lastError());
            if (!WeatherDocument::isWeatherDocument(xml))
                throw FeedError(QStringLiteral("The answer holds no current conditions"));
            const WeatherDocument::Values values =
                WeatherDocument::read(xml, inputs.WeatherUnits, inputs.ProgramFolder);
            // Only an answer that reads well replaces the last good one, and
            // it keeps the scale its numbers are in.
            WeatherDocument::markUnits(xml, inputs.WeatherUnits);
            view.keepCache([&] { saveCache(xml, cache); });
            view.ShowWeather(values, DataSource::Download);
        } else {
            view.ShowOffline();
            if (!QFile::exists(cache))
                return;
            xml.XMLLoadFile(cache);
            // Kept under another unit setting: its numbers are converted.
            view.ShowWeather(WeatherDocument::read(xml, inputs.WeatherUnits, inputs.ProgramFolder,
                                                   WeatherDocument::unitsOf(xml)),
                             DataSource::Cache);
        }
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "weather:" << error.what();
        view.ShowError();
    }
}

QString newsCacheFile(const QString& cacheFolder)
{
    return cacheFolder + QStringLiteral("News.xml");
}

void runNews(const NewsRunInputs& inputs, FeedFetcher& fetcher, NewsView& view)
{
    try {
        UseXML xml;
        const QString cache = newsCacheFile(inputs.CacheFolder);
        if (fetcher.InternetAvailable()) {
            view.StartLoading();
            if (!xml.XMLLoad(inputs.NewsLocation, fetcher))
                throw FeedError(xml.lastError());
            const NewsDocument::Reading reading = readNews(xml, QDateTime::currentDateTimeUtc());
            showNews(reading, view);
            // Kept only once the whole feed read well, so offline runs never
            // fall back on a feed they cannot show.
            view.keepCache([&] { saveCache(xml, cache); });
            view.ShowFirst();
            view.ShowSecond(DataSource::Download);
        } else {
            if (!xml.XMLLoadFile(cache))
                throw FeedError(xml.lastError());
            // The cache was written when its feed was downloaded.
            showNews(readNews(xml, QFileInfo(cache).lastModified()), view);
            view.ShowFirst();
            view.ShowSecond(DataSource::Cache);
            view.ShowOffline();
        }
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "news:" << error.what();
        view.ShowError();
    }
}

QString advertUrl(const QString& advertHost)
{
    return QStringLiteral("http://") + advertHost + QStringLiteral("/lfdesktop/advert/index.php");
}

QString advertCacheFile(const QString& cacheFolder)
{
    return cacheFolder + QStringLiteral("Adv.xml");
}

void runAdverts(const AdvertRunInputs& inputs, FeedFetcher& fetcher, AdvertView& view)
{
    if (!fetcher.InternetAvailable()) {
        view.StopLoading();
        return;
    }
    UseXML xml;
    try {
        if (!xml.XMLLoad(advertUrl(inputs.AdvertHost), fetcher))
            throw FeedError(xml.lastError());
        view.ShowAds(AdvertDocument::read(xml.document()));
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "adverts:" << error.what();
        view.ShowError();
        return;
    }
    view.keepCache([&] { saveCache(xml, advertCacheFile(inputs.CacheFolder)); });
}
