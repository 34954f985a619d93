#include "feeds/ForecastCache.h"

#include "feeds/FeedError.h"
#include "feeds/HttpCaching.h"
#include "tests/feeds/FeedsTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime kAsked(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());

TEST(HttpCachingTest, ExpiresAsTheServerWritesIt)
{
    EXPECT_EQ(HttpCaching::parseDate("Thu, 26 Mar 2026 13:50:12 GMT"),
              QDateTime(QDate(2026, 3, 26), QTime(13, 50, 12), QTimeZone::utc()));
    for (const char* text : {"", "0", "-1", "tomorrow", "Thu, 32 Mar 2026 13:50:12 GMT"})
        EXPECT_FALSE(HttpCaching::parseDate(text).isValid()) << text;

    const QDateTime fetched = kAsked;
    const QDateTime expires = fetched.addSecs(1800);
    EXPECT_TRUE(HttpCaching::isFresh(expires, fetched, fetched.addSecs(1799)));
    EXPECT_FALSE(HttpCaching::isFresh(expires, fetched, fetched.addSecs(1800)));
    EXPECT_FALSE(HttpCaching::isFresh(QDateTime(), fetched, fetched));
    // A clock set back, or an Expires years ahead, never keeps the weather still.
    EXPECT_FALSE(HttpCaching::isFresh(expires, fetched, fetched.addSecs(-60)));
    EXPECT_FALSE(HttpCaching::isFresh(fetched.addYears(5), fetched,
                                      fetched.addSecs(HttpCaching::kLongestFreshSeconds)));
}

TEST(ForecastCacheTest, KeepsTheAnswerWithItsPlaceUnitAndHeaders)
{
    QTemporaryDir folder;
    const QString path = ForecastCache::path(folder.path() + "/", WeatherProvider::MetNorway);
    EXPECT_TRUE(path.endsWith("/Weather-MetNorway.json"));
    ForecastCacheEntry entry;
    entry.provider = WeatherProvider::MetNorway;
    entry.location = "52.5244,13.4105";
    entry.place = QString::fromUtf8("Berlin, Land Berlin, Germany \"<&>\"");
    entry.units = "C";
    entry.fetched = kAsked;
    entry.expires = kAsked.addSecs(1800);
    entry.lastModified = "Thu, 26 Mar 2026 12:41:09 GMT";
    entry.answer = fixture("metno-compact.json");
    QString error;
    ASSERT_TRUE(ForecastCache::write(path, entry, &error)) << error.toStdString();

    const auto read = ForecastCache::read(path, &error);
    ASSERT_TRUE(read.has_value()) << error.toStdString();
    EXPECT_EQ(read->provider, WeatherProvider::MetNorway);
    EXPECT_EQ(read->location, entry.location);
    EXPECT_EQ(read->place, entry.place);
    EXPECT_EQ(read->fetched, entry.fetched);
    EXPECT_EQ(read->expires, entry.expires);
    EXPECT_EQ(read->lastModified, entry.lastModified);
    const Forecast celsius = ForecastCache::forecastOf(*read, kAsked, "C");
    const Forecast fahrenheit = ForecastCache::forecastOf(*read, kAsked, "F");
    EXPECT_EQ(fahrenheit.units, "F");
    EXPECT_NEAR(fahrenheit.current.temperature, celsius.current.temperature * 9 / 5 + 32, 1e-9);
    EXPECT_NEAR(fahrenheit.days[2].maximum, celsius.days[2].maximum * 9 / 5 + 32, 1e-9);
}

TEST(ForecastCacheTest, AForeignOrBrokenFileIsNoCache)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("Weather-OpenMeteo.json");
    const auto put = [&](const QByteArray& contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    };
    EXPECT_FALSE(ForecastCache::read(path).has_value()); // missing
    const char* const foreign[] = {
        "",
        "not json",
        "[]",
        R"({"version": 1, "provider": "OpenMeteo", "units": "C"})",
        R"({"version": 2, "provider": "OpenMeteo", "units": "C", "answer": {}})",
        R"({"version": 1, "provider": "Classic", "units": "C", "answer": {}})",
        R"({"version": 1, "provider": "OpenMeteo", "units": "K", "answer": {}})",
        R"({"version": 1, "provider": "OpenMeteo", "units": "C", "answer": "{}"})",
    };
    for (const char* contents : foreign) {
        put(contents);
        QString error;
        EXPECT_FALSE(ForecastCache::read(path, &error).has_value()) << contents;
        EXPECT_FALSE(error.isEmpty()) << contents;
    }
    // A well-formed cache whose answer does not read gives the feed's error.
    put(R"({"version": 1, "provider": "OpenMeteo", "units": "C", "answer": {"current": 1}})");
    const auto entry = ForecastCache::read(path);
    ASSERT_TRUE(entry.has_value());
    EXPECT_THROW(ForecastCache::forecastOf(*entry, kAsked, "C"), FeedError);
    // Nothing but a JSON object is ever written.
    ForecastCacheEntry notJson;
    notJson.answer = "<html>";
    EXPECT_FALSE(ForecastCache::write(path, notJson));
}

} // namespace
