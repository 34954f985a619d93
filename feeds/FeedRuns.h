#pragma once

#include "feeds/AdvertDocument.h"
#include "feeds/FeedRun.h"
#include "feeds/NewsDocument.h"
#include "feeds/WeatherDocument.h"

#include <QString>

#include <functional>
#include <vector>

class FeedFetcher;

// The body of one download run of each feed, as a worker thread executes it.
// Everything a run needs comes in as a copy; results reach the view only
// through the run's hand-over. An exception thrown by a hand-over ends the run
// like any other failure.

// Where data on show came from: a download of this run, or the cache of an
// earlier one (which shows something, but is no success of the feed).
enum class DataSource
{
    Download,
    Cache
};

class WeatherView
{
public:
    virtual ~WeatherView() = default;
    virtual void StartLoading() = 0;
    virtual void ShowWeather(const WeatherDocument::Values& values, DataSource source) = 0;
    virtual void ShowOffline() = 0;
    virtual void ShowError() = 0;
};

struct WeatherRunInputs
{
    QString CityID;
    QString WeatherUnits;
    QString ProgramFolder; // the weather pictures
    QString WeatherHost;
    QString CacheFolder;
};

// The caches of the last good answers live in the user's cache folder (beside
// the program when run from its folder), whatever the current folder of the process.
QString weatherCacheFile(const QString& cacheFolder);
void runWeather(const WeatherRunInputs& inputs, FeedFetcher& fetcher, WeatherView& view,
                const FeedHandOver& handOver);

class NewsView
{
public:
    virtual ~NewsView() = default;
    virtual void StartLoading() = 0;
    virtual void ClearNews() = 0;
    virtual void AddItems(const std::vector<NewsDocument::Item>& items) = 0;
    virtual void ShowFirst() = 0;
    virtual void ShowSecond(DataSource source) = 0;
    virtual void ShowOffline() = 0;
    virtual void ShowError() = 0;
};

struct NewsRunInputs
{
    QString NewsLocation; // the feed address
    QString CacheFolder;
};

QString newsCacheFile(const QString& cacheFolder);
void runNews(const NewsRunInputs& inputs, FeedFetcher& fetcher, NewsView& view,
             const FeedHandOver& handOver);

class AdvertView
{
public:
    virtual ~AdvertView() = default;
    virtual void StopLoading() = 0;
    virtual void ShowAds(const AdvertDocument::Adverts& adverts) = 0;
    virtual void ShowError() = 0;
};

struct AdvertRunInputs
{
    QString AdvertHost;
    QString CacheFolder;
};

QString advertUrl(const QString& advertHost);
QString advertCacheFile(const QString& cacheFolder);
void runAdverts(const AdvertRunInputs& inputs, FeedFetcher& fetcher, AdvertView& view,
                const FeedHandOver& handOver);
