/*
 * Tests the Open-Meteo client: request addresses for forecasts and place search, reading a
 * forecast relative to the moment it is read, night, nulls and the Fahrenheit scale, refusing
 * malformed answers with FeedError, reading geocoding results into places, and parsing the city
 * setting's coordinate text. Broken answers are made by editing one field of the good fixture with
 * withField, so each case carries a single flaw.
 */
#include "feeds/OpenMeteo.h"

#include "feeds/FeedError.h"
#include "tests/feeds/FeedsTestSupport.h"
#include "tests/feeds/JsonEdit.h"

#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// The fixture was asked for at 14:15 in Berlin (UTC+1).
const QDateTime kAsked(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());

TEST(OpenMeteoTest, RequestsFollowTheDocumentedQuery)
{
    const Coordinates berlin{52.52437, 13.41053};
    // Coordinates are rounded to four decimals. F appends temperature_unit=fahrenheit after
    // timezone, while C appends nothing.
    EXPECT_EQ(OpenMeteo::forecastUrl(OpenMeteo::kForecastUrl, berlin, "C"),
              "https://api.open-meteo.com/v1/forecast?latitude=52.5244&longitude=13.4105"
              "&current=temperature_2m,relative_humidity_2m,weather_code,is_day"
              "&daily=weather_code,temperature_2m_max,temperature_2m_min,precipitation_sum"
              "&hourly=temperature_2m&forecast_days=7&forecast_hours=48&timezone=auto");
    EXPECT_TRUE(OpenMeteo::forecastUrl("http://127.0.0.1:9/v1/forecast", berlin, "F")
                    .endsWith("&timezone=auto&temperature_unit=fahrenheit"));
    // An address with a query of its own keeps it.
    EXPECT_TRUE(OpenMeteo::forecastUrl("http://h/f?apikey=k", {-33.9, 151.2}, "C")
                    .startsWith("http://h/f?apikey=k&latitude=-33.9&longitude=151.2&"));
    // The place name is trimmed, then percent-encoded as UTF-8; the ampersand is escaped too, so
    // it cannot start a new parameter.
    EXPECT_EQ(OpenMeteo::geocodingUrl(OpenMeteo::kGeocodingUrl, " São Paulo & Co "),
              "https://geocoding-api.open-meteo.com/v1/search?name=S%C3%A3o%20Paulo%20%26%20Co"
              "&count=10&language=en&format=json");
}

TEST(OpenMeteoTest, ReadsCurrentDaysAndHoursOfTheDocumentedAnswer)
{
    // Read at 13:20 UTC, the current reading is stamped 13:15 UTC and the hours list starts at
    // 13:00 UTC.
    const Forecast forecast = OpenMeteo::readForecast(fixture("openmeteo-forecast.json"), kAsked);
    EXPECT_EQ(forecast.units, "C");
    EXPECT_EQ(forecast.today, QDate(2026, 3, 26));
    EXPECT_DOUBLE_EQ(forecast.current.temperature, 12.6);
    EXPECT_DOUBLE_EQ(forecast.current.humidity, 58);
    EXPECT_EQ(forecast.current.picture, 30); // partly cloudy, by day
    EXPECT_EQ(forecast.current.caption, "Partly cloudy");
    EXPECT_EQ(forecast.current.time.toUTC(),
              QDateTime(QDate(2026, 3, 26), QTime(13, 15), QTimeZone::utc()));
    ASSERT_EQ(forecast.days.size(), 7u);
    EXPECT_EQ(forecast.days[1].date, QDate(2026, 3, 27));
    EXPECT_DOUBLE_EQ(forecast.days[1].minimum, 5.0);
    EXPECT_DOUBLE_EQ(forecast.days[1].maximum, 10.4);
    // precipitation is a std::optional, and comparing it with a plain double uses the standard
    // optional-to-value comparison.
    EXPECT_EQ(forecast.days[1].precipitation, 6.3);
    EXPECT_EQ(forecast.days[1].picture, 11);
    EXPECT_EQ(forecast.days[4].picture, 4);
    ASSERT_EQ(forecast.hours.size(), 48u);
    EXPECT_EQ(forecast.hours.front().time.toUTC().time(), QTime(13, 0));

    // Read again two days later (offline, from the cache): what has passed is left out.
    const Forecast later =
        OpenMeteo::readForecast(fixture("openmeteo-forecast.json"), kAsked.addDays(2));
    EXPECT_EQ(later.days.front().date, QDate(2026, 3, 28));
    EXPECT_EQ(later.days.size(), 5u);
    EXPECT_TRUE(later.hours.empty()); // no chart of hours gone by
}

TEST(OpenMeteoTest, NightsNullsAndTheOtherScale)
{
    QByteArray answer = fixture("openmeteo-forecast.json");
    // Each withField call edits the bytes produced by the previous one, so the edits pile up on
    // one answer.
    answer = withField(answer, "current.is_day", 0);
    // The unit comes from current_units, with the degree sign dropped to give F.
    answer = withField(answer, "current_units.temperature_2m", QString::fromUtf8("°F"));
    answer = withField(answer, "current.temperature_2m", 54.7);
    answer = withField(answer, "daily.precipitation_sum",
                       QJsonArray{QJsonValue::Null, 1, 2, 3, 4, 5, 6});
    answer = withField(answer, "daily.temperature_2m_max",
                       QJsonArray{60, 50, 49, 57, 61, 40, QJsonValue::Null});
    const Forecast forecast = OpenMeteo::readForecast(answer, kAsked);
    EXPECT_EQ(forecast.units, "F");
    EXPECT_EQ(forecast.current.picture, 29);
    // A null in the daily sum becomes an empty optional, not zero.
    EXPECT_FALSE(forecast.days.front().precipitation.has_value());
    // The models' last day without a maximum is left out.
    EXPECT_EQ(forecast.days.size(), 6u);
    // inUnits converts back: (54.7 − 32) × 5/9 ≈ 12.61.
    EXPECT_NEAR(forecast.inUnits("C").current.temperature, 12.61, 0.01);
}

TEST(OpenMeteoTest, BrokenAnswersAreRefused)
{
    const QByteArray good = fixture("openmeteo-forecast.json");
    // An undefined value makes withField remove the field.
    const QJsonValue removed(QJsonValue::Undefined);
    const struct
    {
        const char* what;
        QByteArray answer;
    } cases[] = {
        {"not JSON", "<html><body>Bad gateway</body></html>"},
        {"a list", "[1, 2]"},
        {"empty", ""},
        {"cut off", good.left(good.size() / 2)},
        {"the service's error", R"({"error": true, "reason": "Latitude must be in range"})"},
        {"no current", withField(good, "current", removed)},
        {"temperature as text", withField(good, "current.temperature_2m", "12.6")},
        {"no temperature", withField(good, "current.temperature_2m", removed)},
        {"huge temperature", withField(good, "current.temperature_2m", 1e300)},
        {"humidity over 100", withField(good, "current.relative_humidity_2m", 250)},
        {"code not whole", withField(good, "current.weather_code", 2.5)},
        {"code huge", withField(good, "current.weather_code", 1e12)},
        {"no time", withField(good, "current.time", removed)},
        {"no zone offset", withField(good, "utc_offset_seconds", removed)},
        {"no daily", withField(good, "daily", removed)},
        {"daily as list", withField(good, "daily", QJsonArray{})},
        {"empty days", withField(good, "daily.time", QJsonArray{})},
        {"days of other lengths", withField(good, "daily.temperature_2m_min", QJsonArray{1, 2})},
        {"date no date",
         withField(good, "daily.time", QJsonArray{"x", "x", "x", "x", "x", "x", "x"})},
        {"negative rain",
         withField(good, "daily.precipitation_sum", QJsonArray{-1, 0, 0, 0, 0, 0, 0})},
        {"empty hours", withField(good, "hourly.time", QJsonArray{})},
        {"hours as text", withField(good, "hourly.temperature_2m", "warm")},
    };
    // Arrays must match the dates in length, so a two-entry minimum against seven dates is refused
    // like the other cases.
    for (const auto& c : cases)
        EXPECT_THROW(OpenMeteo::readForecast(c.answer, kAsked), FeedError) << c.what;
}

TEST(OpenMeteoTest, PlacesAsTheListShowsThem)
{
    // displayName joins name, region and country, and coordinates print rounded to four decimals.
    const std::vector<OpenMeteo::Place> places =
        OpenMeteo::readPlaces(fixture("openmeteo-geocoding.json"));
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].displayName(), "Berlin, Land Berlin, Germany");
    EXPECT_EQ(places[0].coordinates.toText(), "52.5244,13.4105");
    EXPECT_EQ(places[1].displayName(), "Berlin, New Hampshire, United States");
    EXPECT_EQ(places[1].coordinates.toText(), "44.4687,-71.1851");
    // Nothing found: the service leaves the results out.
    EXPECT_TRUE(OpenMeteo::readPlaces(R"({"generationtime_ms": 0.5})").empty());
    // A region named like the place is not said twice.
    EXPECT_EQ((OpenMeteo::Place{"Berlin", "Berlin", "Germany", {}, "DE"}).displayName(),
              "Berlin, Germany");

    // A malformed results list or a service error must throw, never yield a partial list; only an
    // absent results key means an empty list.
    const struct
    {
        const char* what;
        QByteArray answer;
    } broken[] = {
        {"not JSON", "Too many requests"},
        {"results no list", R"({"results": {"name": "Berlin"}})"},
        {"result no object", R"({"results": ["Berlin"]})"},
        {"no name", R"({"results": [{"latitude": 1, "longitude": 2}]})"},
        {"latitude as text", R"({"results": [{"name": "B", "latitude": "52", "longitude": 2}]})"},
        {"latitude off the globe",
         R"({"results": [{"name": "B", "latitude": 91, "longitude": 2}]})"},
        {"country no text",
         R"({"results": [{"name": "B", "latitude": 1, "longitude": 2, "country": 7}]})"},
        {"the service's error",
         R"({"error": true, "reason": "Parameter count must be between 1 and 100."})"},
    };
    for (const auto& c : broken)
        EXPECT_THROW(OpenMeteo::readPlaces(c.answer), FeedError) << c.what;
}

TEST(OpenMeteoTest, CoordinatesOfTheCitySetting)
{
    // read is the expected toText of the parsed value, or nullptr where fromText must give
    // nothing. Spaces are trimmed and -0.00001 rounds to 0. Latitudes beyond ±90, longitudes
    // beyond ±180, a third number, nan, inf and 1e3 are refused.
    const struct
    {
        const char* text;
        const char* read; // nullptr: no coordinates
    } cases[] = {
        {"52.5244,13.4105", "52.5244,13.4105"},
        {" -33.86 , 151.2094 ", "-33.86,151.2094"},
        {"52.524371,13.410531", "52.5244,13.4105"},
        {"0,0", "0,0"},
        {"-0.00001,180", "0,180"},
        {"90.1,0", nullptr},
        {"0,-180.5", nullptr},
        {"ABCD0001", nullptr},
        {"", nullptr},
        {"1,2,3", nullptr},
        {"nan,1", nullptr},
        {"inf,1", nullptr},
        {"1e3,1", nullptr},
    };
    for (const auto& c : cases) {
        const auto place = Coordinates::fromText(QString::fromLatin1(c.text));
        if (c.read) {
            ASSERT_TRUE(place.has_value()) << c.text;
            EXPECT_EQ(place->toText(), QString::fromLatin1(c.read)) << c.text;
        } else {
            EXPECT_FALSE(place.has_value()) << c.text;
        }
    }
}

} // namespace
