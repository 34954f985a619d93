/*
 * Builds ServiceAddresses from the struct's defaults overlaid with the [Services] section of a
 * settings file. Host and feed values are taken as written once trimmed and non-empty. Whole web
 * addresses must parse strictly as http or https with a host. ProbePort must lie in 1..65535. A
 * file that cannot be opened returns the defaults untouched; rejected values are logged and keep
 * their default.
 */
#include "feeds/ServiceAddresses.h"

#include "core/IniDocument.h"
#include "feeds/FeedsLog.h"

#include <QFile>
#include <QUrl>

namespace {

const QString kSection = QStringLiteral("Services");

// An empty or whitespace-only value keeps the default; the text is not checked for form.
void takeString(const IniDocument& ini, const QString& key, QString& target)
{
    const QString value = ini.readString(kSection, key, QString()).trimmed();
    if (!value.isEmpty())
        target = value;
}

// A whole address: only http and https, anything else keeps the default.
void takeWebAddress(const IniDocument& ini, const QString& key, QString& target)
{
    const QString value = ini.readString(kSection, key, QString()).trimmed();
    if (value.isEmpty())
        return;
    const QUrl url(value, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        target = value;
    else
        qCWarning(lcFeeds).noquote()
            << "ignoring" << key << "of [Services]: not an http(s) address:" << value;
}

} // namespace

ServiceAddresses ServiceAddresses::fromSettingsFile(const QString& settingsPath)
{
    ServiceAddresses addresses;
    QFile file(settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return addresses;
    const IniDocument ini = IniDocument::parse(file.readAll());
    takeString(ini, QStringLiteral("WeatherHost"), addresses.WeatherHost);
    takeString(ini, QStringLiteral("WeatherSiteHost"), addresses.WeatherSiteHost);
    takeString(ini, QStringLiteral("AdvertHost"), addresses.AdvertHost);
    takeString(ini, QStringLiteral("ProbeHost"), addresses.ProbeHost);
    takeString(ini, QStringLiteral("NewsFeed"), addresses.NewsFeed);
    takeWebAddress(ini, QStringLiteral("OpenMeteoForecastUrl"), addresses.OpenMeteoForecastUrl);
    takeWebAddress(ini, QStringLiteral("OpenMeteoGeocodingUrl"), addresses.OpenMeteoGeocodingUrl);
    takeWebAddress(ini, QStringLiteral("MetNorwayUrl"), addresses.MetNorwayUrl);
    // The current ProbePort is passed as the fallback, so a missing key keeps 80, which passes the
    // range check; 0 or 70000 are warned about and 80 stays.
    const int port = ini.readInteger(kSection, QStringLiteral("ProbePort"), addresses.ProbePort);
    if (port > 0 && port <= 65535)
        addresses.ProbePort = port;
    else
        qCWarning(lcFeeds) << "ignoring ProbePort" << port << "of [Services]";
    return addresses;
}
