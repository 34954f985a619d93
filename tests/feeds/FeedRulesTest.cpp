#include "feeds/FeedRules.h"

#include "feeds/ConnectivityProbe.h"
#include "feeds/ServiceAddresses.h"
#include "tests/feeds/FeedsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(FeedRulesTest, StoredIntervalsFromOneSecondUp)
{
    const struct
    {
        int stored;
        int expected;
    } cases[] = {{1200000, 1200000}, {1000, 1000}, {999, 600}, {0, 600}, {-5, 600}, {60000, 60000}};
    for (const auto& c : cases)
        EXPECT_EQ(FeedRules::downloadInterval(c.stored, 600), c.expected) << c.stored;
}

TEST(FeedRulesTest, OneNoticeUntilSomeFeedShowsDataAndNoneAgainFromAFeedStillFailing)
{
    RecordingServices services;
    bool netErrorShown = false;
    bool weather = false;
    bool adverts = false;
    EXPECT_TRUE(FeedRules::announceFailure(netErrorShown, weather, services, "Error!", "first"));
    EXPECT_FALSE(FeedRules::announceFailure(netErrorShown, adverts, services, "Error!", "second"));
    netErrorShown = false; // some feed showed data
    EXPECT_TRUE(FeedRules::announceFailure(netErrorShown, adverts, services, "Other", "third"));
    netErrorShown = false;
    // Each has told of its failure: silent until a download of its own succeeds.
    EXPECT_FALSE(FeedRules::announceFailure(netErrorShown, adverts, services, "Other", "again"));
    EXPECT_FALSE(FeedRules::announceFailure(netErrorShown, weather, services, "Error!", "again"));
    weather = false; // the weather downloaded well
    EXPECT_TRUE(FeedRules::announceFailure(netErrorShown, weather, services, "Error!", "fourth"));
    ASSERT_EQ(services.balloons().size(), 3u);
    EXPECT_EQ(services.balloons()[0].text, "first");
    EXPECT_EQ(services.balloons()[0].icon, 3);
    EXPECT_EQ(services.balloons()[0].timeout, 15);
    EXPECT_EQ(services.balloons()[1].title, "Other");
    EXPECT_EQ(services.balloons()[2].text, "fourth");
}

TEST(FeedRulesTest, ServicesSectionOverridesTheDefaults)
{
    TestFolder folder;
    const ServiceAddresses defaults;
    EXPECT_EQ(ServiceAddresses::fromSettingsFile(folder.filePath("absent.INI")).WeatherHost,
              defaults.WeatherHost);

    folder.write("a.INI", "[Weather]\nCityID=X\n[services]\nWeatherHost = 127.0.0.1:8123\n"
                          "AdvertHost=\"ads.local\"\nProbeHost=127.0.0.1\nProbePort=0x1F90\n"
                          "NewsFeed=http://127.0.0.1:8123/my.rss\n");
    const auto set = ServiceAddresses::fromSettingsFile(folder.filePath("a.INI"));
    EXPECT_EQ(set.WeatherHost, "127.0.0.1:8123");
    EXPECT_EQ(set.WeatherSiteHost, defaults.WeatherSiteHost);
    EXPECT_EQ(set.AdvertHost, "ads.local");
    EXPECT_EQ(set.ProbeHost, "127.0.0.1");
    EXPECT_EQ(set.ProbePort, 8080);
    EXPECT_EQ(set.NewsFeed, "http://127.0.0.1:8123/my.rss");

    folder.write("b.INI", "[Services]\nProbePort=70000\nWeatherHost=\n");
    const auto bad = ServiceAddresses::fromSettingsFile(folder.filePath("b.INI"));
    EXPECT_EQ(bad.ProbePort, 80);
    EXPECT_EQ(bad.WeatherHost, defaults.WeatherHost);
}

TEST(FeedRulesTest, PublicWeatherServicesAtAddressesOfTheirOwn)
{
    TestFolder folder;
    const ServiceAddresses defaults;
    EXPECT_EQ(defaults.OpenMeteoForecastUrl, "https://api.open-meteo.com/v1/forecast");
    EXPECT_EQ(defaults.OpenMeteoGeocodingUrl, "https://geocoding-api.open-meteo.com/v1/search");
    EXPECT_EQ(defaults.MetNorwayUrl, "https://api.met.no/weatherapi/locationforecast/2.0/compact");
    folder.write("a.INI", "[Services]\nOpenMeteoForecastUrl=http://127.0.0.1:9000/v1/forecast\n"
                          "OpenMeteoGeocodingUrl=https://geo.example/search?key=1\n"
                          "MetNorwayUrl=http://127.0.0.1:9000/compact\n");
    const auto set = ServiceAddresses::fromSettingsFile(folder.filePath("a.INI"));
    EXPECT_EQ(set.OpenMeteoForecastUrl, "http://127.0.0.1:9000/v1/forecast");
    EXPECT_EQ(set.OpenMeteoGeocodingUrl, "https://geo.example/search?key=1");
    EXPECT_EQ(set.MetNorwayUrl, "http://127.0.0.1:9000/compact");
    // Only whole web addresses: anything else keeps the service's own.
    folder.write("b.INI", "[Services]\nOpenMeteoForecastUrl=api.example/v1/forecast\n"
                          "OpenMeteoGeocodingUrl=file:///etc/passwd\nMetNorwayUrl=http://\n");
    const auto bad = ServiceAddresses::fromSettingsFile(folder.filePath("b.INI"));
    EXPECT_EQ(bad.OpenMeteoForecastUrl, defaults.OpenMeteoForecastUrl);
    EXPECT_EQ(bad.OpenMeteoGeocodingUrl, defaults.OpenMeteoGeocodingUrl);
    EXPECT_EQ(bad.MetNorwayUrl, defaults.MetNorwayUrl);
}

TEST(FeedRulesTest, ProbeGoesToTheProxyThatDownloadsUse)
{
    const struct
    {
        std::vector<std::pair<const char*, const char*>> environment;
        ProbeTarget expected;
    } cases[] = {
        {{}, {"1.1.1.1", 80}},
        {{{"http_proxy", "http://proxy.corp:3128/"}}, {"proxy.corp", 3128}},
        {{{"http_proxy", "proxy.corp:8080"}}, {"proxy.corp", 8080}},
        {{{"http_proxy", "http://user:secret@10.0.0.5"}}, {"10.0.0.5", 1080}},
        {{{"HTTPS_PROXY", "https://[fd00::1]"}}, {"fd00::1", 443}},
        {{{"ALL_PROXY", "socks5h://127.0.0.1:9050"}}, {"127.0.0.1", 9050}},
        {{{"https_proxy", "a:1"}, {"http_proxy", "b:2"}}, {"b", 2}},
        // libcurl takes no upper-case HTTP_PROXY (a web server's CGI may set it).
        {{{"HTTP_PROXY", "proxy.corp:3128"}}, {"1.1.1.1", 80}},
        {{{"http_proxy", "proxy.corp:3128"}, {"no_proxy", "*"}}, {"1.1.1.1", 80}},
        {{{"http_proxy", "proxy.corp:3128"}, {"NO_PROXY", "localhost, .1.1.1"}}, {"1.1.1.1", 80}},
        {{{"http_proxy", "proxy.corp:3128"}, {"no_proxy", "localhost,example.org"}},
         {"proxy.corp", 3128}},
        {{{"http_proxy", "http://"}}, {"1.1.1.1", 80}},
    };
    for (const auto& c : cases) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.environment)
            environment.insert(name, value);
        const ProbeTarget target = probeTarget("1.1.1.1", 80, environment);
        EXPECT_EQ(target.host, c.expected.host)
            << environment.toStringList().join(' ').toStdString();
        EXPECT_EQ(target.port, c.expected.port)
            << environment.toStringList().join(' ').toStdString();
    }
}

TEST(FeedRulesTest, OnlyHttpAndHttpsLinksAreOpened)
{
    for (const char* link : {"http://news.example/a", "HTTPS://news.example/", "Http://x"})
        EXPECT_TRUE(FeedRules::isWebLink(QString::fromUtf8(link))) << link;
    for (const char* link :
         {"", "http://", "/etc/passwd", "news.example/a", "file:///etc/passwd",
          "smb://server/share", "javascript:alert(1)", "ftp://x/y", "httpx://x", " http://x",
          "xhttp://x", "mailto:a@b.example", "C:\\Windows\\calc.exe", "../../bin/sh",
          "http:///etc/passwd", "https://\\\\srv/x"})
        EXPECT_FALSE(FeedRules::isWebLink(QString::fromUtf8(link))) << link;
}

} // namespace
