#pragma once

#include "feeds/Forecast.h"
#include "feeds/WeatherProvider.h"
#include "search/PageTemplate.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

// The forecast page of the public weather providers, in the skin of the
// result pages: the place, the current conditions, the next days and a chart
// of the next hours' temperature drawn as SVG here. Built only from what it
// is given (the cached answer, read); it loads nothing but the server's own
// pictures and style sheet, and runs no script.
class ForecastPage
{
public:
    explicit ForecastPage(QLocale locale = QLocale::system());

    struct Source
    {
        QString place;
        WeatherProvider provider = WeatherProvider::OpenMeteo;
        QDateTime fetched; // when the answer came
    };

    QString render(const Forecast& forecast, const Source& source) const;
    // The page when there is no forecast to show, saying why (plain text).
    QString notice(const QString& place, WeatherProvider provider, const QString& text) const;

    // The SVG of the hours' temperatures; empty with fewer than two hours.
    QString temperatureChart(const std::vector<Forecast::Hour>& hours, const QString& units) const;
    // The credit the provider's terms ask for, as HTML.
    static QString attribution(WeatherProvider provider);
    // The address of a picture of Images/Weather on the results server.
    static QString pictureAddress(int picture, bool doubleSize = false);

private:
    QString page(const QString& place, const QString& asOf, const QString& body,
                 WeatherProvider provider) const;
    QString nowBlock(const Forecast& forecast) const;
    QString daysBlock(const Forecast& forecast) const;
    QString dayName(const QDate& date, const QDate& today) const;

    QLocale m_locale;
    PageTemplate m_template;
};
