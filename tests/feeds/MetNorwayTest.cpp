/*
 * Tests the MET Norway reader: building the request address with coordinates rounded to four
 * decimals, turning the compact fixture into a Forecast, and refusing malformed answers with
 * FeedError. readForecast takes the raw bytes, the moment it is read at and the zone in which
 * times and days are shown. The fixture's series layout, noted below, drives every expected count.
 */
#include "feeds/MetNorway.h"

#include "feeds/FeedError.h"
#include "tests/feeds/FeedsTestSupport.h"
#include "tests/feeds/JsonEdit.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The fixture's series starts at 13:00 UTC, hourly for 60 hours, then every six.
const QDateTime kAsked(QDate(2026, 3, 26), QTime(13, 40), QTimeZone::utc());
// Berlin is one hour ahead of UTC at the asked moment, which is why 13:00 UTC reads as 14:00.
const QTimeZone kBerlin("Europe/Berlin");

TEST(MetNorwayTest, RequestHasAtMostFourDecimals)
{
    // 59.913868 rounds to 59.9139 and 10.752245 to 10.7522; shorter values keep their own digits,
    // so -1.5 and 0 come out unpadded.
    EXPECT_EQ(MetNorway::forecastUrl(MetNorway::kForecastUrl, {59.913868, 10.752245}),
              "https://api.met.no/weatherapi/locationforecast/2.0/compact?lat=59.9139&lon=10.7522");
    EXPECT_EQ(MetNorway::forecastUrl("http://127.0.0.1:8/compact", {-1.5, 0}),
              "http://127.0.0.1:8/compact?lat=-1.5&lon=0");
}

TEST(MetNorwayTest, ReadsTheTimeSeriesAsSeenNow)
{
    const Forecast forecast =
        MetNorway::readForecast(fixture("metno-compact.json"), kAsked, kBerlin);
    EXPECT_EQ(forecast.units, "C");
    // The latest instant not after now: 13:00 UTC, 14:00 in Berlin.
    EXPECT_EQ(forecast.current.time, QDateTime(QDate(2026, 3, 26), QTime(14, 0), kBerlin));
    EXPECT_DOUBLE_EQ(forecast.current.humidity, 71.4);
    EXPECT_EQ(forecast.current.picture, 30);
    EXPECT_TRUE(forecast.current.isDay);
    // Only 48 hourly entries are kept, starting at 13:00 UTC, although the series runs hourly for
    // 60 hours.
    ASSERT_EQ(forecast.hours.size(), 48u);
    EXPECT_EQ(forecast.hours.front().time.toUTC().time(), QTime(13, 0));
    EXPECT_EQ(forecast.hours.front().time.timeZone(), kBerlin);
    // Days by Berlin's dates, from today: seven of them, the last ones six-hourly.
    ASSERT_EQ(forecast.days.size(), 7u);
    EXPECT_EQ(forecast.days.front().date, QDate(2026, 3, 26));
    EXPECT_EQ(forecast.days.back().date, QDate(2026, 4, 1));
    for (const Forecast::Day& day : forecast.days)
        EXPECT_LE(day.minimum, day.maximum);
    // Each hour of rain counted once: 24 hourly periods of 0.1 mm on the 27th,
    // four six-hour periods of 1.2 mm on the 30th.
    EXPECT_NEAR(*forecast.days[1].precipitation, 2.4, 1e-9);
    EXPECT_NEAR(*forecast.days[4].precipitation, 4.8, 1e-9);
    // The day's picture is the period nearest noon.
    EXPECT_EQ(forecast.days[1].picture, 30);
    EXPECT_EQ(forecast.days[4].caption, "Rain");
}

TEST(MetNorwayTest, BeforeTheSeriesAndAtNight)
{
    const QByteArray answer = fixture("metno-compact.json");
    // Asked a day before the series begins, current falls back to the first instant instead of
    // failing.
    const Forecast early = MetNorway::readForecast(answer, kAsked.addDays(-1), kBerlin);
    EXPECT_EQ(early.current.time.toUTC(),
              QDateTime(QDate(2026, 3, 26), QTime(13, 0), QTimeZone::utc()));
    // Ten hours later is 23:40 UTC, past midnight in Berlin; isDay is false and the night picture
    // is used.
    const Forecast night = MetNorway::readForecast(answer, kAsked.addSecs(10 * 3600), kBerlin);
    EXPECT_FALSE(night.current.isDay);
    EXPECT_EQ(night.current.picture, 29);
}

TEST(MetNorwayTest, BrokenAnswersAreRefused)
{
    const QByteArray good = fixture("metno-compact.json");
    const QJsonObject step{
        {"time", "2026-03-26T13:00:00Z"},
        {"data", QJsonObject{{"instant", QJsonObject{{"details", QJsonObject{
                                                                     {"air_temperature", 4.2},
                                                                     {"relative_humidity", 80},
                                                                 }}}}}}};
    // series replaces the good fixture's whole time series with a one-entry array, so each case
    // isolates a single flaw. withDetail builds that entry with one instant detail overwritten.
    const auto series = [&](const QJsonValue& entry) {
        return withField(good, "properties.timeseries", QJsonArray{entry});
    };
    const auto withDetail = [&](const char* key, const QJsonValue& value) {
        QJsonObject details{{"air_temperature", 4.2}, {"relative_humidity", 80}};
        details.insert(QString::fromLatin1(key), value);
        QJsonObject entry = step;
        entry.insert("data", QJsonObject{{"instant", QJsonObject{{"details", details}}}});
        return series(entry);
    };
    // The minimal entry by itself must be accepted, so each failure below comes from the one
    // change its case makes.
    ASSERT_NO_THROW(MetNorway::readForecast(series(step), kAsked, kBerlin));
    const struct
    {
        const char* what;
        QByteArray answer;
    } cases[] = {
        {"not JSON", "<!DOCTYPE html><title>403 Forbidden</title>"},
        {"no properties", R"({"type": "Feature"})"},
        {"no series", withField(good, "properties.timeseries", QJsonValue(QJsonValue::Undefined))},
        {"empty series", withField(good, "properties.timeseries", QJsonArray{})},
        {"series of text", series("13:00 4.2")},
        {"no time", series(QJsonObject{{"data", step["data"]}})},
        {"time no time", series(QJsonObject{{"time", "soon"}, {"data", step["data"]}})},
        {"no instant", series(QJsonObject{{"time", step["time"]}, {"data", QJsonObject{}}})},
        {"temperature as text", withDetail("air_temperature", "4.2")},
        {"huge temperature", withDetail("air_temperature", 1e308)},
        {"humidity negative", withDetail("relative_humidity", -3)},
        {"no humidity now", withDetail("relative_humidity", QJsonValue::Null)},
        {"period no object",
         series(QJsonObject{
             {"time", step["time"]},
             {"data", QJsonObject{{"instant", step["data"]["instant"]}, {"next_1_hours", 7}}}})},
        {"huge rain",
         series(QJsonObject{
             {"time", step["time"]},
             {"data", QJsonObject{{"instant", step["data"]["instant"]},
                                  {"next_1_hours",
                                   QJsonObject{{"details",
                                                QJsonObject{{"precipitation_amount", 1e9}}}}}}}})},
    };
    // The case name is streamed into the failure message, so a broken answer that gets through is
    // named.
    for (const auto& c : cases)
        EXPECT_THROW(MetNorway::readForecast(c.answer, kAsked, kBerlin), FeedError) << c.what;
}

} // namespace
