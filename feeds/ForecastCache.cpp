/*
 * Keeps one public provider's last answer as a compact JSON file and gives it back. write() nests
 * the provider's JSON object under a versioned wrapper with the place, the scale, the times and
 * the caching headers. read() refuses any file whose wrapper does not check out, then rebuilds the
 * entry. forecastOf() reads the kept answer with the provider's reader and converts it to the
 * scale of the settings. Times are stored as UTC ISO text, and an invalid time as empty text, so
 * they round-trip through timeOf().
 */
#include "feeds/ForecastCache.h"

#include "core/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace ForecastCache {

namespace {

// Written into every file, and read() refuses any other value, so a change of the layout needs a
// new number: old files are then dropped instead of misread.
constexpr int kVersion = 1;

// Every public call takes error as optional; a null pointer only means the caller wants no reason.
void setError(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
}

// An entry without Expires stores empty text here, and timeOf() reads that back as an invalid
// time.
QString timeText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

// Missing or unparsable text, the empty text of timeText() included, gives an invalid time, which
// HttpCaching::isFresh never counts as fresh.
QDateTime timeOf(const QJsonObject& object, const char* key)
{
    QDateTime time =
        QDateTime::fromString(object.value(QLatin1String(key)).toString(), Qt::ISODate);
    return time.isValid() ? time.toUTC() : QDateTime();
}

} // namespace

QString fileName(WeatherProvider provider)
{
    return QStringLiteral("Weather-%1.json").arg(WeatherProviders::settingOf(provider));
}

// folder is joined as it stands, so it must already end with a separator.
QString path(const QString& folder, WeatherProvider provider)
{
    return folder + fileName(provider);
}

bool write(const QString& path, const ForecastCacheEntry& entry, QString* error)
{
    // The answer is parsed so that it can be nested as an object rather than kept as a string. An
    // array or broken JSON is refused before the file is touched.
    const QJsonDocument answer = QJsonDocument::fromJson(entry.answer);
    if (!answer.isObject()) {
        setError(error, QStringLiteral("the answer to keep is no JSON object"));
        return false;
    }
    QJsonObject object;
    object.insert(QStringLiteral("version"), kVersion);
    object.insert(QStringLiteral("provider"), WeatherProviders::settingOf(entry.provider));
    object.insert(QStringLiteral("location"), entry.location);
    object.insert(QStringLiteral("place"), entry.place);
    object.insert(QStringLiteral("units"), entry.units);
    object.insert(QStringLiteral("fetched"), timeText(entry.fetched));
    object.insert(QStringLiteral("expires"), timeText(entry.expires));
    // Kept as Latin-1 text of the header's own bytes, so read() gives back exactly what the server
    // sent, ready for If-Modified-Since.
    object.insert(QStringLiteral("lastModified"), QString::fromLatin1(entry.lastModified));
    object.insert(QStringLiteral("answer"), answer.object());
    return AtomicFile::write(path, QJsonDocument(object).toJson(QJsonDocument::Compact), error);
}

std::optional<ForecastCacheEntry> read(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return std::nullopt;
    }
    // The size is checked before reading, and the read below is capped at the same limit.
    if (file.size() > kLargestFile) {
        setError(error, QStringLiteral("%1 is too large to be a weather cache").arg(path));
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kLargestFile));
    const QJsonObject object = document.object();
    const auto provider =
        WeatherProviders::fromSetting(object.value(QLatin1String("provider")).toString());
    const QString units = object.value(QLatin1String("units")).toString();
    // Only the current version, a public provider, a scale of C or F and an object answer are
    // required. Location, place, times and Last-Modified are taken as they come, and missing ones
    // become empty or invalid.
    if (!document.isObject() || object.value(QLatin1String("version")).toInt() != kVersion ||
        !provider || !WeatherProviders::isPublic(*provider) ||
        (units != QLatin1String("C") && units != QLatin1String("F")) ||
        !object.value(QLatin1String("answer")).isObject()) {
        setError(error, QStringLiteral("%1 is no weather cache of this program").arg(path));
        return std::nullopt;
    }
    ForecastCacheEntry entry;
    entry.provider = *provider;
    entry.location = object.value(QLatin1String("location")).toString();
    entry.place = object.value(QLatin1String("place")).toString();
    entry.units = units;
    entry.fetched = timeOf(object, "fetched");
    entry.expires = timeOf(object, "expires");
    entry.lastModified = object.value(QLatin1String("lastModified")).toString().toLatin1();
    // The answer is serialised again compactly: the same JSON, though not always the same bytes as
    // the download.
    entry.answer = QJsonDocument(object.value(QLatin1String("answer")).toObject())
                       .toJson(QJsonDocument::Compact);
    return entry;
}

Forecast forecastOf(const ForecastCacheEntry& entry, const QDateTime& now,
                    const QString& weatherUnits)
{
    // The answer is read in the scale it was fetched in and only then converted. An entry fetched
    // with units "C" and shown under WeatherUnits "F" goes through inUnits("F"), so changing the
    // setting needs no new download.
    return WeatherProviders::readAnswer(entry.provider, entry.answer, now, entry.units)
        .inUnits(temperatureScale(weatherUnits));
}

} // namespace ForecastCache
