#include "feeds/PublicWeatherRun.h"

#include "feeds/ForecastCache.h"
#include "feeds/HttpFetcher.h"
#include "tests/feeds/Fixtures.h"
#include "tests/feeds/JsonEdit.h"
#include "tests/feeds/StandInServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A fixed now is passed in the inputs, so expiry checks and the kept fetched time are exact.
const QDateTime kNow(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());

// Records the hand-overs of a run as lines.
class RecordingView : public WeatherView
{
public:
    void StartLoading() override { calls << "StartLoading"; }
    // Only the icon's file name and the source are recorded, so expectations do not depend on the
    // temporary folder.
    void ShowWeather(const WeatherDocument::Values& values, DataSource source) override
    {
        calls << QString("ShowWeather %1 %2 %3 %4")
                     .arg(values.Temp, values.Humidity, values.IconFile.section('/', -1),
                          source == DataSource::Download ? "download" : "cache");
    }
    void ShowOffline() override { calls << "ShowOffline"; }
    void ShowError() override { calls << "ShowError"; }
    QStringList calls;
};

class PublicWeatherRunTest : public ::testing::Test
{
protected:
    // Each test starts with the good Open-Meteo answer served and an empty cache folder.
    PublicWeatherRunTest()
    {
        m_server.answer("/v1/forecast", fixture("openmeteo-forecast.json"));
        QDir(m_folder.path()).mkpath("cache");
    }

    PublicWeatherInputs inputs(WeatherProvider provider = WeatherProvider::OpenMeteo) const
    {
        PublicWeatherInputs in;
        in.provider = provider;
        in.place = {52.5244, 13.4105};
        in.CityName = "Berlin, Land Berlin, Germany";
        in.WeatherUnits = "C";
        in.ProgramFolder = m_folder.path() + "/";
        in.CacheFolder = m_folder.path() + "/cache/";
        // The address path follows the provider and matches the prefixes that forecastRequests
        // counts.
        in.address = QString("http://%1%2")
                         .arg(m_server.host(),
                              provider == WeatherProvider::MetNorway ? "/compact" : "/v1/forecast");
        in.now = kNow;
        return in;
    }
    QStringList run(const PublicWeatherInputs& in, bool online = true)
    {
        HttpFetcher fetcher("127.0.0.1", online ? m_server.port() : StandInServer::closedPort());
        RecordingView view;
        // Each run builds a new fetcher and view, so only the server's request log and the cache
        // folder carry over between runs.
        runPublicWeather(in, fetcher, view, FeedHandOver::atOnce());
        return view.calls;
    }
    QString cachePath(WeatherProvider provider = WeatherProvider::OpenMeteo) const
    {
        return ForecastCache::path(m_folder.path() + "/cache/", provider);
    }
    // Counts forecast requests in the server log by path prefix and ignores any other request.
    int forecastRequests() const
    {
        int count = 0;
        for (const QString& target : m_server.requests())
            count += target.startsWith("/v1/forecast?") || target.startsWith("/compact?");
        return count;
    }

    TestFolder m_folder;
    StandInServer m_server;
};

TEST_F(PublicWeatherRunTest, OpenMeteoFillsThePanelAndKeepsTheAnswer)
{
    // 13°C is the fixture's 12.6 rounded.
    EXPECT_EQ(run(inputs()), (QStringList{"StartLoading", QString::fromUtf8("ShowWeather 13°C 58 % "
                                                                            "30.png download")}));
    EXPECT_TRUE(m_server.requests().back().startsWith(
        "/v1/forecast?latitude=52.5244&longitude=13.4105&current=temperature_2m,"));
    const auto kept = ForecastCache::read(cachePath());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->location, "52.5244,13.4105");
    EXPECT_EQ(kept->place, "Berlin, Land Berlin, Germany");
    EXPECT_EQ(kept->units, "C");
    EXPECT_EQ(kept->fetched, kNow);

    // Offline, the kept answer in the unit chosen since; of another place, nothing.
    PublicWeatherInputs fahrenheit = inputs();
    fahrenheit.WeatherUnits = "F";
    // Offline with Fahrenheit, the kept Celsius answer is converted (12.6 °C gives 55 °F) and
    // reported as from the cache after ShowOffline. For another place, or with the file removed,
    // only ShowOffline follows.
    EXPECT_EQ(run(fahrenheit, false),
              (QStringList{"StartLoading", "ShowOffline",
                           QString::fromUtf8("ShowWeather 55°F 58 % 30.png cache")}));
    PublicWeatherInputs paris = inputs();
    paris.place = {48.8566, 2.3522};
    EXPECT_EQ(run(paris, false), (QStringList{"StartLoading", "ShowOffline"}));
    QFile::remove(cachePath());
    EXPECT_EQ(run(inputs(), false), (QStringList{"StartLoading", "ShowOffline"}));
}

TEST_F(PublicWeatherRunTest, BadAnswersGiveTheErrorAndNeverReplaceTheCache)
{
    run(inputs());
    // Weather-OpenMeteo.json is the file where ForecastCache keeps this provider's answer.
    const QByteArray kept = m_folder.read("cache/Weather-OpenMeteo.json");
    ASSERT_FALSE(kept.isEmpty());
    const QByteArray good = fixture("openmeteo-forecast.json");
    const QJsonValue removed(QJsonValue::Undefined);
    const struct
    {
        const char* what;
        StandInServer::Answer answer;
    } cases[] = {
        {"not JSON", {200, "<html><body>Service unavailable</body></html>", "text/html"}},
        {"empty", {200, ""}},
        {"wrong type", {200, withField(good, "current.temperature_2m", "warm")}},
        {"missing field", {200, withField(good, "current.relative_humidity_2m", removed)}},
        {"huge number", {200, withField(good, "current.temperature_2m", 1e300)}},
        {"empty list", {200, withField(good, "hourly.time", QJsonArray{})}},
        {"the service's error", {400, R"({"error": true, "reason": "Cannot initialize"})"}},
        {"server failure", {503, "busy"}},
    };
    // Every case, HTTP errors included, must end in ShowError and leave the kept bytes identical.
    for (const auto& c : cases) {
        m_server.answer("/v1/forecast", c.answer);
        EXPECT_EQ(run(inputs()), (QStringList{"StartLoading", "ShowError"})) << c.what;
        EXPECT_EQ(m_folder.read("cache/Weather-OpenMeteo.json"), kept) << c.what;
    }
}

TEST_F(PublicWeatherRunTest, MetNorwayIsAskedAgainOnlyAfterItsAnswerExpires)
{
    StandInServer::Answer answer{200, fixture("metno-compact.json"), "application/json"};
    answer.headers = {{"Expires", "Thu, 26 Mar 2026 13:50:00 GMT"},
                      {"Last-Modified", "Thu, 26 Mar 2026 12:41:09 GMT"}};
    m_server.answer("/compact", answer);
    const PublicWeatherInputs first = inputs(WeatherProvider::MetNorway);
    // value(1) is the call that follows StartLoading.
    EXPECT_EQ(run(first).value(1), QString::fromUtf8("ShowWeather 13°C 71 % 30.png download"));
    EXPECT_EQ(m_server.requestHeaders("User-Agent").value(0), kUserAgent);
    EXPECT_TRUE(m_server.requests().back().startsWith("/compact?lat=52.5244&lon=13.4105"));
    const QByteArray firstAnswer =
        ForecastCache::read(cachePath(WeatherProvider::MetNorway))->answer;

    // Before it expires the kept answer is the weather: nothing is asked.
    PublicWeatherInputs soon = first;
    // Twenty minutes on is 13:40, before the 13:50 expiry, so the kept answer is shown and no
    // request is made.
    soon.now = kNow.addSecs(20 * 60);
    EXPECT_EQ(run(soon).value(1), QString::fromUtf8("ShowWeather 13°C 71 % 30.png download"));
    EXPECT_EQ(forecastRequests(), 1);

    // Then once more, conditionally: "not modified" keeps the answer with its new expiry.
    StandInServer::Answer unchanged{304, ""};
    unchanged.headers = {{"Expires", "Thu, 26 Mar 2026 14:30:00 GMT"}};
    m_server.answer("/compact", unchanged);
    PublicWeatherInputs later = first;
    // Forty minutes on is 14:00, past expiry. One request goes out with the kept Last-Modified,
    // and the 304 keeps the stored answer but takes the new 14:30 expiry.
    later.now = kNow.addSecs(40 * 60);
    EXPECT_EQ(run(later).value(1), QString::fromUtf8("ShowWeather 13°C 71 % 30.png download"));
    EXPECT_EQ(forecastRequests(), 2);
    EXPECT_EQ(m_server.requestHeaders("If-Modified-Since").value(1),
              "Thu, 26 Mar 2026 12:41:09 GMT");
    const auto kept = ForecastCache::read(cachePath(WeatherProvider::MetNorway));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->expires, QDateTime(QDate(2026, 3, 26), QTime(14, 30), QTimeZone::utc()));
    EXPECT_EQ(kept->lastModified, "Thu, 26 Mar 2026 12:41:09 GMT");
    EXPECT_EQ(kept->answer, firstAnswer);

    // Another place is asked at once, without a condition.
    PublicWeatherInputs oslo = later;
    oslo.place = {59.9139, 10.7522};
    // Although 14:00 is before the new expiry, the place differs from the kept one. The request
    // therefore goes out at once, with no If-Modified-Since.
    m_server.answer("/compact", answer);
    run(oslo);
    EXPECT_EQ(forecastRequests(), 3);
    EXPECT_EQ(m_server.requestHeaders("If-Modified-Since").value(2), "");
}

} // namespace
