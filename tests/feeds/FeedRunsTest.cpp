#include "feeds/FeedRuns.h"

#include "feeds/WeatherDocument.h"
#include "tests/feeds/FeedsTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// What the panel was asked to do, in order.
class RecordingWeatherView : public WeatherView
{
public:
    void StartLoading() override { calls << QStringLiteral("loading"); }
    void ShowWeather(const WeatherDocument::Values& values, DataSource source) override
    {
        calls << QStringLiteral("weather %1 %2")
                     .arg(values.Temp, source == DataSource::Download ? QStringLiteral("downloaded")
                                                                      : QStringLiteral("kept"));
    }
    void ShowOffline() override { calls << QStringLiteral("offline"); }
    void ShowError() override { calls << QStringLiteral("error"); }
    QStringList calls;
};

// A run reaches its view and its cache only through the hand-over it is given:
// run at once here, as a test may; a run no longer its feed's newest keeps nothing.
TEST(FeedRunsTest, AWeatherRunShowsAndKeepsOnlyThroughItsHandOver)
{
    TestFolder folder;
    const QString here = folder.path() + QLatin1Char('/');
    const WeatherRunInputs inputs{QStringLiteral("ABCD0001"), QStringLiteral("C"), here,
                                  QStringLiteral("weather.example"), here};
    const QString cache = weatherCacheFile(inputs.CacheFolder);
    FakeFetcher fetcher;
    fetcher.answers[WeatherDocument::requestUrl(inputs.WeatherHost, inputs.CityID,
                                                inputs.WeatherUnits)] = fixture("weather.xml");

    int shown = 0;
    FeedHandOver outrun = FeedHandOver::atOnce();
    outrun.show = [&](const std::function<void()>& fn) {
        ++shown;
        fn();
    };
    outrun.keep = [](const std::function<void()>&) {
    };
    RecordingWeatherView outrunView;
    runWeather(inputs, fetcher, outrunView, outrun);
    EXPECT_EQ(shown, outrunView.calls.size());
    EXPECT_FALSE(QFile::exists(cache));

    RecordingWeatherView view;
    runWeather(inputs, fetcher, view, FeedHandOver::atOnce());
    ASSERT_EQ(view.calls.size(), 2);
    EXPECT_EQ(view.calls[0], QStringLiteral("loading"));
    EXPECT_TRUE(view.calls[1].endsWith(QStringLiteral(" downloaded")))
        << view.calls[1].toStdString();
    EXPECT_EQ(outrunView.calls, view.calls);
    EXPECT_TRUE(QFile::exists(cache));

    fetcher.online = false;
    RecordingWeatherView offline;
    runWeather(inputs, fetcher, offline, FeedHandOver::atOnce());
    EXPECT_EQ(offline.calls, QStringList({QStringLiteral("loading"), QStringLiteral("offline"),
                                          view.calls[1].replace(QStringLiteral("downloaded"),
                                                                QStringLiteral("kept"))}));
}

} // namespace
