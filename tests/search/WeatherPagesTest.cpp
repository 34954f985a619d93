/*
 * Tests WeatherPages through ResultsRequestHandler::SeverCommandGet without a socket. The fixture
 * makes two weather pictures, a cache folder and a secret.png outside Images/Weather. It installs
 * WeatherPages with a fixed clock and a shared WeatherSelection, and gives the handler a check
 * that rejects peer port kStrangersPort. keepBerlin writes a forecast cache entry, and get builds
 * a request from peer, host, port and Sec-Fetch-Site. The index query counts its calls, so tests
 * can show weather pages never search.
 */
#include "search/WeatherPages.h"

#include "core/UrlEncoding.h"
#include "feeds/ForecastCache.h"
#include "search/ResultsRequestHandler.h"
#include "tests/feeds/Fixtures.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Passed as the clock so cache freshness and the page do not depend on the real time.
const QDateTime kNow(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());
// The only peer port the handler's check takes as belonging to another user.
constexpr int kStrangersPort = 40001;

class WeatherPagesTest : public ::testing::Test
{
protected:
    WeatherPagesTest()
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("Images/Weather"));
        QDir(m_folder.path()).mkpath(QStringLiteral("cache"));
        m_folder.write(QStringLiteral("Images/Weather/30.png"), QByteArray("PNG-30"));
        m_folder.write(QStringLiteral("Images/Weather/na@2x.png"), QByteArray("PNG-na2"));
        m_folder.write(QStringLiteral("secret.png"), QByteArray("private"));
        // The paths end with "/" because file names are appended to them.
        m_handler.setWeatherPages(std::make_unique<WeatherPages>(
            m_selection, m_folder.path() + "/", m_folder.path() + "/cache/", QLocale::c(),
            [] { return kNow; }));
    }

    // The entry is kept in Celsius; the default location matches the selection the tests set.
    void keepBerlin(const QString& location = QStringLiteral("52.5244,13.4105"))
    {
        ForecastCacheEntry entry;
        entry.provider = WeatherProvider::OpenMeteo;
        entry.location = location;
        entry.place = QStringLiteral("Berlin, Land Berlin, Germany");
        entry.units = QStringLiteral("C");
        entry.fetched = kNow;
        entry.answer = fixture("openmeteo-forecast.json");
        ASSERT_TRUE(ForecastCache::write(
            ForecastCache::path(m_folder.path() + "/cache/", WeatherProvider::OpenMeteo), entry));
    }

    ResultsAnswer get(const QByteArray& target, const QString& peer = "127.0.0.1",
                      const QByteArray& host = "127.0.0.1:4775", int port = 50000,
                      const QByteArray& site = {})
    {
        ResultsRequest request;
        request.peer = peer;
        request.peerPort = port;
        request.target = target;
        request.host = host;
        request.secFetchSite = site;
        return m_handler.SeverCommandGet(request);
    }
    QString page() { return QString::fromUtf8(get("/weather").body); }

    TestFolder m_folder;
    std::shared_ptr<WeatherSelection> m_selection = std::make_shared<WeatherSelection>();
    RecordingServices m_services;
    std::atomic<int> m_searches{0};
    ResultsRequestHandler m_handler{
        IndexQuery([this](const QString&) -> StatementResult {
            ++m_searches;
            return indexResult({});
        }),
        ResultPages(&UrlEncoding::encodeWebAddress, QStringLiteral("token"), QLocale::c()),
        m_services, m_folder.filePath(QStringLiteral("images")), [](const QString&, int port, int) {
            return port != kStrangersPort;
        }};
};

TEST_F(WeatherPagesTest, TheForecastOfTheChosenPlaceFromItsCache)
{
    // Fahrenheit is chosen while the cache holds Celsius, so the page must convert.
    m_selection->set({WeatherProvider::OpenMeteo, QStringLiteral("52.5244,13.4105"),
                      QStringLiteral("Berlin"), QStringLiteral("F")});
    EXPECT_TRUE(page().contains("No forecast for this place has come yet"));
    keepBerlin();
    const ResultsAnswer answer = get("/weather");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.contentType, "text/html; charset=UTF-8");
    const QString shown = QString::fromUtf8(answer.body);
    EXPECT_TRUE(shown.contains("<title>Weather: Berlin, Land Berlin, Germany</title>"));
    // Kept in Celsius, shown in the unit chosen now.
    EXPECT_TRUE(shown.contains(QString::fromUtf8(">55°F</div>")));
    EXPECT_TRUE(shown.contains("Weather data by Open-Meteo.com"));
    EXPECT_EQ(page(), QString::fromUtf8(get("/weather/").body));
    // Weather pages never reach the index query.
    EXPECT_EQ(m_searches, 0);
    EXPECT_TRUE(m_services.balloons().empty());
}

TEST_F(WeatherPagesTest, WithoutAForecastThePageSaysWhy)
{
    // The cache holds another location, so no selection below finds its forecast.
    keepBerlin(QStringLiteral("48.8566,2.3522")); // another place's
    const struct
    {
        WeatherProvider provider;
        const char* location;
        const char* says;
    } cases[] = {
        {WeatherProvider::OpenMeteo, "", "Choose your city on the Weather tab"},
        {WeatherProvider::MetNorway, "ABCD0001", "Choose your city on the Weather tab"},
        {WeatherProvider::OpenMeteo, "52.5244,13.4105", "No forecast for this place has come yet"},
        {WeatherProvider::MetNorway, "48.8566,2.3522", "No forecast for this place has come yet"},
        {WeatherProvider::Classic, "ABCD0001", "shows the forecasts of Open-Meteo and MET Norway"},
    };
    // An empty or non-coordinate location asks for a city, the right provider at another place
    // finds none, and Classic explains which providers are shown; none draws a chart.
    for (const auto& c : cases) {
        m_selection->set({c.provider, QString::fromLatin1(c.location), "Here", "C"});
        const QString shown = page();
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.says))) << c.location;
        EXPECT_FALSE(shown.contains("<svg")) << c.location;
    }
    // A cache whose answer does not read.
    m_folder.write("cache/Weather-OpenMeteo.json",
                   R"({"version": 1, "provider": "OpenMeteo", "units": "C",)"
                   R"( "location": "52.5244,13.4105", "answer": {"current": 1}})");
    m_selection->set({WeatherProvider::OpenMeteo, "52.5244,13.4105", "Here", "C"});
    EXPECT_TRUE(page().contains("The forecast kept cannot be read."));
}

TEST_F(WeatherPagesTest, OnlyThePicturesOfTheWeatherFolder)
{
    const ResultsAnswer picture = get("/weather/30.png");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    EXPECT_EQ(picture.body, "PNG-30");
    EXPECT_EQ(get("/weather/na@2x.png").body, "PNG-na2");
    // The name has a picture form, but the file is absent.
    EXPECT_EQ(get("/weather/31.png").status, 404); // a name of ours, not there
    // Path escapes and names outside the accepted form must never serve the private file or
    // anything as a PNG.
    for (const char* target :
         {"/weather/../secret.png", "/weather/%2e%2e/secret.png", "/weather/48.png",
          "/weather/030.png", "/weather/30.png.gif", "/weather/30@3x.png",
          "/weather/..%2Fsecret.png", "/weather//etc/passwd"}) {
        const ResultsAnswer answer = get(target);
        EXPECT_NE(answer.body, "private") << target;
        EXPECT_NE(answer.contentType, "image/png") << target;
    }
    // Accepted: a plain number, optionally with @2x, and lowercase .png; 48, a leading zero, -1
    // and .PNG are refused.
    EXPECT_TRUE(WeatherPages::isPictureName("0.png"));
    EXPECT_TRUE(WeatherPages::isPictureName("47@2x.png"));
    EXPECT_FALSE(WeatherPages::isPictureName("-1.png"));
    EXPECT_FALSE(WeatherPages::isPictureName("na.PNG"));
}

TEST_F(WeatherPagesTest, RefusedLikeTheResultsPagesBeforeAnythingIsRead)
{
    // A cached forecast exists, so a refusal cannot be mistaken for a missing forecast.
    keepBerlin();
    m_selection->set({WeatherProvider::OpenMeteo, "52.5244,13.4105", "Berlin", "C"});
    EXPECT_EQ(get("/weather", "192.168.1.9").body, ResultsRequestHandler::kAccessDenied);
    const struct
    {
        const char* what;
        ResultsAnswer answer;
    } refused[] = {
        {"another host name", get("/weather", "127.0.0.1", "weather.evil.example:4775")},
        {"another port", get("/weather", "127.0.0.1", "127.0.0.1:80")},
        {"another user", get("/weather", "127.0.0.1", "127.0.0.1:4775", kStrangersPort)},
        {"another page", get("/weather", "127.0.0.1", "127.0.0.1:4775", 50000, "cross-site")},
        {"another page's picture",
         get("/weather/30.png", "127.0.0.1", "localhost:4775", 50000, "same-site")},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(c.answer.status, 403) << c.what;
        EXPECT_EQ(c.answer.body, ResultsRequestHandler::kAccessDenied) << c.what;
    }
    // localhost with the right port and no Sec-Fetch-Site is accepted, unlike the same-site
    // picture request above.
    EXPECT_EQ(get("/weather", "127.0.0.1", "localhost:4775").status, 200);
}

} // namespace
