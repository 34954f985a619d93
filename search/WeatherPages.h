#pragma once

#include "feeds/WeatherSelection.h"
#include "search/ForecastPage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct ResultsAnswer;

// The results server's weather addresses: "/weather", the forecast page of
// the chosen public provider built from its cached answer (nothing is
// downloaded per request), and "/weather/<picture>.png", the pictures of
// Images/Weather. Callable from any thread.
class WeatherPages
{
public:
    using Clock = std::function<QDateTime()>;

    // The pictures are in programFolder, the providers' kept answers in cacheFolder.
    WeatherPages(std::shared_ptr<const WeatherSelection> selection, QString programFolder,
                 QString cacheFolder, QLocale locale = QLocale::system(),
                 Clock now = &QDateTime::currentDateTimeUtc);

    // The answer for a decoded request path, or nothing when it is none of these.
    std::optional<ResultsAnswer> answer(const QString& path) const;

    static bool isPictureName(const QString& name);

private:
    ResultsAnswer page() const;
    ResultsAnswer picture(const QString& name) const;

    std::shared_ptr<const WeatherSelection> m_selection;
    QString m_programFolder;
    QString m_cacheFolder;
    ForecastPage m_page;
    Clock m_now;
};
