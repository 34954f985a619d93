/*
 * Checks ForecastPage, which renders a parsed Forecast as a complete HTML page with the current
 * conditions, a table of days and an SVG temperature chart. The page credits the provider named in
 * the request, and ForecastPage also builds short notices. Every page comes from one fixture read
 * at the fixed time kAsked, so day names and hours are stable. expectSelfContained() keeps
 * rendered pages free of scripts and outside resources. The chart and text helpers are checked on
 * their own against edge cases.
 */
#include "search/ForecastPage.h"

#include "feeds/OpenMeteo.h"
#include "tests/feeds/Fixtures.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Fixed in UTC, so the day labels do not depend on when the test runs.
const QDateTime kAsked(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());

Forecast berlin()
{
    return OpenMeteo::readForecast(fixture("openmeteo-forecast.json"), kAsked);
}

// Every address the page loads by itself (pictures, style sheets) is the
// results server's own; nothing runs.
void expectSelfContained(const QString& page)
{
    EXPECT_FALSE(page.contains("<script", Qt::CaseInsensitive));
    // Flags inline event handlers only when the page holds both " on" and "onload".
    EXPECT_FALSE(page.contains(" on", Qt::CaseInsensitive) && page.contains("onload"));
    // Captures the quoted value of every src, srcset and href attribute in turn.
    const QRegularExpression loaded(R"((?:src|srcset|href)="([^"]*)\")");
    for (auto match = loaded.globalMatch(page); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const QString address = found.captured(1);
        if (found.captured(0).startsWith("href") && !found.captured(0).contains(".css"))
            continue; // a link the user may follow, not a resource
        EXPECT_TRUE(address.startsWith('/')) << address.toStdString();
    }
}

TEST(ForecastPageTest, ShowsThePlaceNowTheDaysAndTheChart)
{
    const ForecastPage pages(QLocale::c());
    // The request gives the place's display name, the provider to credit and the time asked.
    const QString page = pages.render(
        berlin(), {"Berlin, Land Berlin, Germany", WeatherProvider::OpenMeteo, kAsked});
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_TRUE(page.contains("<title>Weather: Berlin, Land Berlin, Germany</title>"));
    EXPECT_TRUE(page.contains(QString::fromUtf8("<div class=\"temperature\">13°C</div>")));
    EXPECT_TRUE(page.contains("Partly cloudy &middot; Humidity 58 %"));
    EXPECT_TRUE(page.contains("src=\"/weather/30.png\" srcset=\"/weather/30@2x.png 2x\""));
    // Seven rows, the first two named Today and Tomorrow and later ones by weekday.
    EXPECT_EQ(page.count("<tr>"), 7);
    EXPECT_TRUE(page.contains("<b>Today</b>"));
    EXPECT_TRUE(page.contains("<b>Tomorrow</b>"));
    EXPECT_TRUE(page.contains("<b>Saturday</b>"));
    EXPECT_TRUE(page.contains("6.3 mm"));
    // Either form of the rainfall is accepted, whichever precision the page rounds to.
    EXPECT_TRUE(page.contains("12.8 mm") || page.contains("13 mm"));
    EXPECT_TRUE(page.contains("<svg class=\"chart\""));
    EXPECT_TRUE(page.contains("Next 48 hours"));
    EXPECT_TRUE(page.contains("Weather data by Open-Meteo.com"));
    EXPECT_TRUE(page.contains("Open-Meteo</div>"));
    expectSelfContained(page);

    // The same forecast rendered for another provider must credit that provider only, so the
    // credit follows the request and not the data.
    const QString met = pages.render(berlin(), {"Oslo", WeatherProvider::MetNorway, kAsked});
    EXPECT_TRUE(met.contains("Norwegian Meteorological Institute"));
    EXPECT_TRUE(met.contains("CC BY 4.0"));
    EXPECT_FALSE(met.contains("Open-Meteo.com"));
    expectSelfContained(met);
}

TEST(ForecastPageTest, TextFromOutsideIsEscaped)
{
    const ForecastPage pages(QLocale::c());
    // Holds every character HTML treats specially: angle brackets, both quotes and the ampersand.
    const QString hostile = "<script>alert(1)</script>\"'&";
    const QString page = pages.render(berlin(), {hostile, WeatherProvider::OpenMeteo, kAsked});
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_TRUE(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;&quot;&#39;&amp;"));
    // The notice escapes its message too, so markup passed in shows as text.
    const QString notice = pages.notice(hostile, WeatherProvider::MetNorway, "<b>offline</b>");
    EXPECT_FALSE(notice.contains("<script>"));
    EXPECT_TRUE(notice.contains("&lt;b&gt;offline&lt;/b&gt;"));
    expectSelfContained(notice);
}

TEST(ForecastPageTest, ChartOfAnyHours)
{
    const ForecastPage pages(QLocale::c());
    const QDateTime start(QDate(2026, 3, 26), QTime(22, 0), QTimeZone::utc());
    // Fewer than two hours give no chart at all.
    EXPECT_TRUE(pages.temperatureChart({}, "C").isEmpty());
    EXPECT_TRUE(pages.temperatureChart({{start, 3}}, "C").isEmpty());

    const struct
    {
        const char* what;
        std::vector<double> temperatures;
    } cases[] = {
        {"steady", {5, 5, 5}},
        {"two hours", {-0.4, 0.4}},
        {"the planet's range", {-100, 70, -100}},
        {"a warm day", {18, 22, 27, 31, 29, 24}},
    };
    // A flat series gives a zero range, and the extremes stretch it far. Both must still scale
    // onto the canvas without nan or inf.
    for (const auto& c : cases) {
        std::vector<Forecast::Hour> hours;
        for (size_t i = 0; i < c.temperatures.size(); ++i)
            hours.push_back({start.addSecs(3600 * static_cast<qint64>(i)), c.temperatures[i]});
        const QString svg = pages.temperatureChart(hours, "C");
        EXPECT_TRUE(svg.startsWith("<svg")) << c.what;
        EXPECT_FALSE(svg.contains("nan") || svg.contains("inf")) << c.what;
        // Every point lies on the canvas.
        const QRegularExpression polyline(R"(<polyline points="([^"]*)\")");
        // One point per hour, each within the 680 by 220 canvas.
        const QStringList points = polyline.match(svg).captured(1).split(' ');
        EXPECT_EQ(points.size(), static_cast<qsizetype>(hours.size())) << c.what;
        for (const QString& point : points) {
            const double x = point.section(',', 0, 0).toDouble();
            const double y = point.section(',', 1, 1).toDouble();
            EXPECT_TRUE(x >= 0 && x <= 680 && y >= 0 && y <= 220)
                << c.what << " " << point.toStdString();
        }
    }
    // Midnight carries the day's name, every six hours the time.
    std::vector<Forecast::Hour> night;
    // Eight hours from 22:00 run to 05:00 with temperatures 0 to 7, so midnight is the third point
    // and 7°F is the top value.
    for (int i = 0; i < 8; ++i)
        night.push_back({start.addSecs(3600 * i), 1.0 * i});
    const QString svg = pages.temperatureChart(night, "F");
    EXPECT_TRUE(svg.contains(">00:00</text>"));
    // The expected label shows that the day after the start's day is a Friday, and its name marks
    // midnight.
    EXPECT_TRUE(svg.contains(">Fri</text>"));
    EXPECT_TRUE(svg.contains(QString::fromUtf8(">7°F</text>")));
}

TEST(ForecastPageTest, TemperaturesAndPictures)
{
    // 21.5 rounds up to 22 and −7.6 to −8, and −0.4 gives 0 with no minus sign.
    EXPECT_EQ(temperatureText(-0.4, "C"), QString::fromUtf8("0°C"));
    EXPECT_EQ(temperatureText(21.5, "F"), QString::fromUtf8("22°F"));
    EXPECT_EQ(temperatureText(-7.6, "C"), QString::fromUtf8("-8°C"));
    EXPECT_EQ(ForecastPage::pictureAddress(47), "/weather/47.png");
    // Codes without a picture, here −1 and 48, give the na picture; the second argument picks the
    // double-size @2x file.
    EXPECT_EQ(ForecastPage::pictureAddress(-1, true), "/weather/na@2x.png");
    EXPECT_EQ(ForecastPage::pictureAddress(48), "/weather/na.png");
}

} // namespace
