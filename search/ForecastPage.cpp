/*
 * Renders weather forecasts as HTML pages through the "Weather" page template. render() puts a
 * status line, the current conditions, a table of days and an inline SVG temperature chart into
 * the body. notice() puts an escaped message into the same frame. page() fills the template's tags
 * and escapes only the place, because the status line and the body arrive as HTML already. Picture
 * addresses, attribution and the chart's scale all come from the helpers and constants here.
 */
#include "search/ForecastPage.h"

#include "search/WebText.h"

#include <algorithm>
#include <cmath>

using WebText::htmlEscape;

namespace {

// Pixel sizes of the current-conditions picture and of each day's smaller picture.
constexpr int kPictureSize = 54;
constexpr int kDayPictureSize = 36;

// The chart's canvas and the margins its labels use.
constexpr double kWidth = 680;
// Plot area is 680 − 44 − 12 = 624 wide and 220 − 16 − 40 = 164 high; the bottom margin holds the
// hour and day labels.
constexpr double kHeight = 220;
constexpr double kLeft = 44;
constexpr double kRight = 12;
constexpr double kTop = 16;
constexpr double kBottom = 40;

// One decimal keeps the SVG coordinates short and stable.
QString coordinate(double value)
{
    return QString::number(value, 'f', 1);
}

QString picture(int number, int size, const QString& caption)
{
    // The alt text is the escaped caption, or "Weather" when there is none; srcset offers the
    // double-size image for dense screens.
    return QStringLiteral("<img src=\"%1\" srcset=\"%2 2x\" width=\"%3\" height=\"%3\" alt=\"%4\">")
        .arg(ForecastPage::pictureAddress(number), ForecastPage::pictureAddress(number, true))
        .arg(size)
        .arg(htmlEscape(caption.isEmpty() ? QStringLiteral("Weather") : caption));
}

QString precipitationText(const std::optional<double>& millimetres)
{
    // A missing amount shows as an en dash entity.
    if (!millimetres)
        return QStringLiteral("&ndash;");
    // Decimals only for small non-zero amounts: 0 gives "0 mm", 2.4 gives "2.4 mm", 12.6 gives "13
    // mm".
    const int decimals = *millimetres == 0 || *millimetres >= 10 ? 0 : 1;
    return QString::number(*millimetres, 'f', decimals) + QStringLiteral(" mm");
}

// A grid step that divides the range into at most six parts.
double gridStep(double range)
{
    // Takes the first step giving six parts or fewer: a range of 23 skips 1 (23 parts) and 2
    // (11.5), and takes 5 (4.6). Past a range of 300, the step stays 100.
    for (const double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
        if (range / step <= 6)
            return step;
    }
    return 100;
}

} // namespace

ForecastPage::ForecastPage(QLocale locale)
    : m_locale(locale), m_template(PageTemplate::fromResource(QStringLiteral("Weather")))
{}

QString ForecastPage::pictureAddress(int picture, bool doubleSize)
{
    const QString name =
        picture >= 0 && picture <= 47 ? QString::number(picture) : QStringLiteral("na");
    return QStringLiteral("/weather/") + name +
           (doubleSize ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
}

QString ForecastPage::attribution(WeatherProvider provider)
{
    // Each of the two named providers gets its credit line as HTML; Classic, and any other value,
    // gives an empty string.
    switch (provider) {
    case WeatherProvider::OpenMeteo:
        return QStringLiteral("<a href=\"https://open-meteo.com/\">Weather data by "
                              "Open-Meteo.com</a>");
    case WeatherProvider::MetNorway:
        return QStringLiteral(
            "Weather data from the <a href=\"https://www.met.no/en\">Norwegian Meteorological "
            "Institute</a> (MET Norway), under <a "
            "href=\"https://creativecommons.org/licenses/by/4.0/\">CC BY 4.0</a>");
    case WeatherProvider::Classic:
        break;
    }
    return {};
}

QString ForecastPage::page(const QString& place, const QString& asOf, const QString& body,
                           WeatherProvider provider) const
{
    // Unknown tags become empty. The place is escaped; asOf, body and attribution are inserted as
    // given, since they are HTML already.
    return m_template.content([&](const QString& tag) -> QString {
        if (tag == QLatin1String("place"))
            return htmlEscape(place);
        if (tag == QLatin1String("asof"))
            return asOf;
        if (tag == QLatin1String("body"))
            return body;
        if (tag == QLatin1String("attribution"))
            return attribution(provider);
        return {};
    });
}

QString ForecastPage::render(const Forecast& forecast, const Source& source) const
{
    QString asOf;
    // The "updated" part appears only for a valid fetch time, shown in local time in the locale's
    // short format. The provider's name is always appended.
    if (source.fetched.isValid())
        asOf = QStringLiteral(" &middot; updated ") +
               htmlEscape(m_locale.toString(source.fetched.toLocalTime(), QLocale::ShortFormat));
    asOf +=
        QStringLiteral(" &middot; ") + htmlEscape(WeatherProviders::displayName(source.provider));
    QString body = nowBlock(forecast);
    // The days heading and table are left out when there are no days.
    if (!forecast.days.empty())
        body += QStringLiteral("<h3>Next %1 days</h3>\r\n").arg(forecast.days.size()) +
                daysBlock(forecast);
    // The chart is empty for fewer than two hours, so its heading is left out too.
    const QString chart = temperatureChart(forecast.hours, forecast.units);
    if (!chart.isEmpty())
        body += QStringLiteral("<h3>Next %1 hours</h3>\r\n").arg(forecast.hours.size()) + chart;
    return page(source.place, asOf, body, source.provider);
}

QString ForecastPage::notice(const QString& place, WeatherProvider provider,
                             const QString& text) const
{
    return page(
        place, QStringLiteral(" &middot; ") + htmlEscape(WeatherProviders::displayName(provider)),
        QStringLiteral("<div class=\"notice\">") + htmlEscape(text) + QStringLiteral("</div>"),
        provider);
}

QString ForecastPage::nowBlock(const Forecast& forecast) const
{
    const Forecast::Now& now = forecast.current;
    QString details = htmlEscape(now.caption);
    if (!details.isEmpty())
        details += QStringLiteral(" &middot; ");
    // Rounded first, then printed with no decimals: 63.6 gives "Humidity 64 %".
    details += QStringLiteral("Humidity %1 %").arg(std::round(now.humidity), 0, 'f', 0);
    return QStringLiteral("<div class=\"now\">%1<div class=\"temperature\">%2</div>"
                          "<div class=\"details\">%3</div></div>\r\n")
        .arg(picture(now.picture, kPictureSize, now.caption),
             temperatureText(now.temperature, forecast.units), details);
}

QString ForecastPage::dayName(const QDate& date, const QDate& today) const
{
    // Compared with the forecast's own today, not the system date.
    if (date == today)
        return QStringLiteral("Today");
    if (date == today.addDays(1))
        return QStringLiteral("Tomorrow");
    // Dates past tomorrow get the locale's long weekday name.
    return m_locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
}

QString ForecastPage::daysBlock(const Forecast& forecast) const
{
    QString rows;
    for (const Forecast::Day& day : forecast.days) {
        rows += QStringLiteral("<tr><td><b>%1</b><br>%2</td><td class=\"picture\">%3</td>"
                               "<td class=\"caption\">%4</td>"
                               "<td><span class=\"max\">%5</span> / <span class=\"min\">%6</span>"
                               "</td><td class=\"rain\">%7</td></tr>\r\n")
                    .arg(htmlEscape(dayName(day.date, forecast.today)),
                         htmlEscape(m_locale.toString(day.date, QLocale::ShortFormat)),
                         picture(day.picture, kDayPictureSize, day.caption),
                         htmlEscape(day.caption), temperatureText(day.maximum, forecast.units),
                         temperatureText(day.minimum, forecast.units),
                         precipitationText(day.precipitation));
    }
    return QStringLiteral("<table class=\"days\">\r\n") + rows + QStringLiteral("</table>\r\n");
}

QString ForecastPage::temperatureChart(const std::vector<Forecast::Hour>& hours,
                                       const QString& units) const
{
    // Two points at least are needed for an axis and a line.
    if (hours.size() < 2)
        return {};
    const auto [coldest, warmest] = std::minmax_element(
        hours.begin(), hours.end(), [](const Forecast::Hour& a, const Forecast::Hour& b) {
            return a.temperature < b.temperature;
        });
    const double step = gridStep(warmest->temperature - coldest->temperature);
    // The axis snaps outward to the grid: coldest −3 and warmest 20 give step 5, low −5 and high
    // 20.
    const double low = std::floor(coldest->temperature / step) * step;
    double high = std::ceil(warmest->temperature / step) * step;
    // Equal temperatures would make the range zero, which y() divides by; 10 everywhere gives low
    // 10 and high 11.
    if (high <= low)
        high = low + step;
    // At least one second, so that x() never divides by zero.
    const qint64 span = std::max<qint64>(1, hours.front().time.secsTo(hours.back().time));
    const double plotWidth = kWidth - kLeft - kRight;
    const double plotHeight = kHeight - kTop - kBottom;
    const auto x = [&](const QDateTime& time) {
        return kLeft + plotWidth * static_cast<double>(hours.front().time.secsTo(time)) /
                           static_cast<double>(span);
    };
    const auto y = [&](double value) {
        // Higher values sit higher on the canvas: with low −5 and high 20, y(20) is 16 and y(−5)
        // is 180, the bottom of the plot.
        return kTop + plotHeight * (high - value) / (high - low);
    };

    QString svg = QStringLiteral("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" "
                                 "viewBox=\"0 0 %1 %2\" width=\"%1\" height=\"%2\" role=\"img\" "
                                 "font-family=\"arial, verdana, sans-serif\" font-size=\"11\">"
                                 "<title>Temperature of the next %3 hours</title>\r\n")
                      .arg(kWidth)
                      .arg(kHeight)
                      .arg(hours.size());
    // Half a step of slack lets rounding in the sum still reach high: −5 to 20 by 5 draws six
    // lines.
    for (double value = low; value <= high + step / 2; value += step) {
        svg += QStringLiteral(
                   "<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#e2e5ea\"/>"
                   "<text x=\"%4\" y=\"%5\" text-anchor=\"end\" fill=\"#777\">%6</text>\r\n")
                   .arg(coordinate(kLeft), coordinate(y(value)), coordinate(kWidth - kRight),
                        coordinate(kLeft - 6), coordinate(y(value) + 4),
                        temperatureText(value, units));
    }
    // A mark every six hours, the day's name at midnight.
    for (const Forecast::Hour& hour : hours) {
        const QTime time = hour.time.time();
        // Only whole hours at 00, 06, 12 and 18 get a mark.
        if (time.minute() != 0 || time.hour() % 6 != 0)
            continue;
        const bool midnight = time.hour() == 0;
        // Labels at the ends of the axis stay on the canvas.
        const double at = x(hour.time);
        // Within 16 units of either plot edge, the label is anchored inward so that it is not cut
        // off by the canvas.
        const QString anchor = at < kLeft + 16             ? QStringLiteral("start")
                               : at > kWidth - kRight - 16 ? QStringLiteral("end")
                                                           : QStringLiteral("middle");
        // Midnight lines are darker than the other six-hour marks.
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"%4\"/>"
                              "<text x=\"%1\" y=\"%5\" text-anchor=\"%7\" fill=\"#555\">%6</text>")
                   .arg(coordinate(at), coordinate(kTop), coordinate(kHeight - kBottom),
                        midnight ? QStringLiteral("#8d9aa8") : QStringLiteral("#eef0f3"),
                        coordinate(kHeight - kBottom + 14),
                        htmlEscape(m_locale.toString(time, QStringLiteral("HH:mm"))), anchor);
        if (midnight)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%4\" "
                                  "font-weight=\"bold\" fill=\"#26323d\">%3</text>")
                       .arg(coordinate(at), coordinate(kHeight - kBottom + 28),
                            htmlEscape(m_locale.dayName(hour.time.date().dayOfWeek(),
                                                        QLocale::ShortFormat)),
                            anchor);
        svg += QStringLiteral("\r\n");
    }
    QString points;
    for (const Forecast::Hour& hour : hours)
        points += coordinate(x(hour.time)) + QLatin1Char(',') + coordinate(y(hour.temperature)) +
                  QLatin1Char(' ');
    const QString base = coordinate(kHeight - kBottom);
    // Starting and ending on the bottom edge closes the curve into a shaded area under it.
    svg +=
        QStringLiteral("<polygon points=\"%1,%2 %3%4,%2\" fill=\"#2f5ba2\" "
                       "fill-opacity=\"0.12\"/>\r\n")
            .arg(coordinate(x(hours.front().time)), base, points, coordinate(x(hours.back().time)));
    svg += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"#2f5ba2\" "
                          "stroke-width=\"2\" stroke-linejoin=\"round\"/>\r\n")
               .arg(points.trimmed());
    // The warmest and the coldest hour carry their value, below the point
    // unless the hours' labels are there.
    const bool coldestAbove = y(coldest->temperature) > kHeight - kBottom - 18;
    // The warmest value is always placed above its point.
    for (const auto& [hour, above] : {std::pair{warmest, true}, std::pair{coldest, coldestAbove}}) {
        svg += QStringLiteral("<circle cx=\"%1\" cy=\"%2\" r=\"3\" fill=\"%3\"/>"
                              "<text x=\"%1\" y=\"%4\" text-anchor=\"middle\" font-weight=\"bold\" "
                              "fill=\"%3\">%5</text>\r\n")
                   .arg(coordinate(x(hour->time)), coordinate(y(hour->temperature)),
                        hour == warmest ? QStringLiteral("#c33") : QStringLiteral("#039"),
                        coordinate(y(hour->temperature) + (above ? -7 : 15)),
                        temperatureText(hour->temperature, units));
    }
    return svg + QStringLiteral("</svg>\r\n");
}
