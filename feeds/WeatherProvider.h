#pragma once

#include "feeds/Forecast.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The weather services the panel can ask: the XML service of the settings
// file's WeatherHost, and the two public services that need no key.
enum class WeatherProvider
{
    OpenMeteo,
    MetNorway,
    Classic
};

namespace WeatherProviders {

// The value of the Provider setting: "OpenMeteo", "MetNorway", "Classic".
QString settingOf(WeatherProvider provider);
std::optional<WeatherProvider> fromSetting(const QString& value);
// As the settings dialog lists it.
QString displayName(WeatherProvider provider);

// The public providers answer JSON that this program reads into a Forecast;
// the XML service does not.
bool isPublic(WeatherProvider provider);
// Reads a public provider's answer as seen at now (see OpenMeteo and
// MetNorway); throws FeedError for a broken one.
Forecast readAnswer(WeatherProvider provider, const QByteArray& answer, const QDateTime& now,
                    const QString& answerUnits);

} // namespace WeatherProviders
