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
void showNews(const NewsDocument::Reading& reading, NewsView& view, const FeedHandOver& handOver)
{
    handOver.show([&] { view.ClearNews(); });
    handOver.show([&] { view.AddItems(reading.items); });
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

void runWeather(const WeatherRunInputs& inputs, FeedFetcher& fetcher, WeatherView& view,
                const FeedHandOver& handOver)
{
    UseXML xml;
    xml.XMLInit();
    handOver.show([&] { view.StartLoading(); });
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
            handOver.keep([&] { saveCache(xml, cache); });
            handOver.show([&] { view.ShowWeather(values, DataSource::Download); });
        } else {
            handOver.show([&] { view.ShowOffline(); });
            if (!QFile::exists(cache))
                return;
            xml.XMLLoadFile(cache);
            // Kept under another unit setting: its numbers are converted.
            const WeatherDocument::Values kept = WeatherDocument::read(
                xml, inputs.WeatherUnits, inputs.ProgramFolder, WeatherDocument::unitsOf(xml));
            handOver.show([&] { view.ShowWeather(kept, DataSource::Cache); });
        }
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "weather:" << error.what();
        handOver.show([&] { view.ShowError(); });
    }
}

QString newsCacheFile(const QString& cacheFolder)
{
    return cacheFolder + QStringLiteral("News.xml");
}

void runNews(const NewsRunInputs& inputs, FeedFetcher& fetcher, NewsView& view,
             const FeedHandOver& handOver)
{
    try {
        UseXML xml;
        const QString cache = newsCacheFile(inputs.CacheFolder);
        if (fetcher.InternetAvailable()) {
            handOver.show([&] { view.StartLoading(); });
            if (!xml.XMLLoad(inputs.NewsLocation, fetcher))
                throw FeedError(xml.lastError());
            const NewsDocument::Reading reading = readNews(xml, QDateTime::currentDateTimeUtc());
            showNews(reading, view, handOver);
            // Kept only once the whole feed read well, so offline runs never
            // fall back on a feed they cannot show.
            handOver.keep([&] { saveCache(xml, cache); });
            handOver.show([&] { view.ShowFirst(); });
            handOver.show([&] { view.ShowSecond(DataSource::Download); });
        } else {
            if (!xml.XMLLoadFile(cache))
                throw FeedError(xml.lastError());
            // The cache was written when its feed was downloaded.
            showNews(readNews(xml, QFileInfo(cache).lastModified()), view, handOver);
            handOver.show([&] { view.ShowFirst(); });
            handOver.show([&] { view.ShowSecond(DataSource::Cache); });
            handOver.show([&] { view.ShowOffline(); });
        }
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "news:" << error.what();
        handOver.show([&] { view.ShowError(); });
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

void runAdverts(const AdvertRunInputs& inputs, FeedFetcher& fetcher, AdvertView& view,
                const FeedHandOver& handOver)
{
    if (!fetcher.InternetAvailable()) {
        handOver.show([&] { view.StopLoading(); });
        return;
    }
    UseXML xml;
    try {
        if (!xml.XMLLoad(advertUrl(inputs.AdvertHost), fetcher))
            throw FeedError(xml.lastError());
        const AdvertDocument::Adverts adverts = AdvertDocument::read(xml.document());
        handOver.show([&] { view.ShowAds(adverts); });
    } catch (const std::exception& error) {
        qCWarning(lcFeeds).noquote() << "adverts:" << error.what();
        handOver.show([&] { view.ShowError(); });
        return;
    }
    handOver.keep([&] { saveCache(xml, advertCacheFile(inputs.CacheFolder)); });
}
