/*
 * Translates weather providers to and from the Provider setting's text and to names for display,
 * tells the public providers from the XML service, and sends a public provider's answer to its
 * reader. Each switch breaks to a return after it, so Classic, and any value no case lists, gets
 * the XML service's text.
 */
#include "feeds/WeatherProvider.h"

#include "feeds/FeedError.h"
#include "feeds/MetNorway.h"
#include "feeds/OpenMeteo.h"

namespace WeatherProviders {

QString settingOf(WeatherProvider provider)
{
    switch (provider) {
    case WeatherProvider::OpenMeteo:
        return QStringLiteral("OpenMeteo");
    case WeatherProvider::MetNorway:
        return QStringLiteral("MetNorway");
    case WeatherProvider::Classic:
        break;
    }
    return QStringLiteral("Classic");
}

std::optional<WeatherProvider> fromSetting(const QString& value)
{
    for (const WeatherProvider provider :
         {WeatherProvider::OpenMeteo, WeatherProvider::MetNorway, WeatherProvider::Classic}) {
        // Compared trimmed and without regard to case: " OPENMETEO" reads as OpenMeteo, and an
        // empty or unknown value as none.
        if (value.trimmed().compare(settingOf(provider), Qt::CaseInsensitive) == 0)
            return provider;
    }
    return std::nullopt;
}

QString displayName(WeatherProvider provider)
{
    switch (provider) {
    case WeatherProvider::OpenMeteo:
        return QStringLiteral("Open-Meteo");
    case WeatherProvider::MetNorway:
        return QStringLiteral("MET Norway");
    case WeatherProvider::Classic:
        break;
    }
    return QStringLiteral("XML weather service");
}

bool isPublic(WeatherProvider provider)
{
    return provider != WeatherProvider::Classic;
}

Forecast readAnswer(WeatherProvider provider, const QByteArray& answer, const QDateTime& now,
                    const QString& answerUnits)
{
    switch (provider) {
    case WeatherProvider::OpenMeteo:
        return OpenMeteo::readForecast(answer, now, answerUnits);
    case WeatherProvider::MetNorway:
        return MetNorway::readForecast(answer, now);
    case WeatherProvider::Classic:
        break;
    }
    // Classic's answers are not read into a Forecast, so asking for one throws.
    throw FeedError(QStringLiteral("The XML weather service answers no forecast"));
}

} // namespace WeatherProviders
