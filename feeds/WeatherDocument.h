#pragma once

#include <QString>

#include <optional>

class UseXML;

// The weather service's request and the three values read from its answer.
namespace WeatherDocument {

// "http://" + host + the current-conditions path for cityId (as stored, not
// escaped) in the unit letter for weatherUnits: "s" for "F", "m" otherwise.
QString requestUrl(const QString& host, const QString& cityId, const QString& weatherUnits);
QString unitLetter(const QString& weatherUnits);
// The service's web page of the city.
QString pageUrl(const QString& siteHost, const QString& cityId);

// True when the document has the weather and cc elements the values come from;
// only such a document may replace the cache.
bool isWeatherDocument(const UseXML& xml);

struct Values
{
    QString Temp;     // e.g. "21°C"
    QString Humidity; // e.g. "64 %"
    QString Icon;     // the code as read
    QString IconFile; // the picture to show
};

// Reads temperature, humidity and icon. Throws FeedError when the document
// lacks weather or cc, or when the icon code is not a whole number. The
// temperature is taken in the unit asked for; given documentUnits ("C" or
// "F", a cache of another setting), it is converted to weatherUnits first.
Values read(const UseXML& xml, const QString& weatherUnits, const QString& programFolder,
            const std::optional<QString>& documentUnits = std::nullopt);

// "C" or "F": the scale of the numbers a request in weatherUnits brings.
QString scaleOf(const QString& weatherUnits);
// The cache keeps the scale of its numbers in its root element, so a later
// change of the setting shows them converted, never under the other sign.
void markUnits(UseXML& xml, const QString& weatherUnits);
// The scale a document states: our mark, else the service's own head/ut;
// nothing when it states none.
std::optional<QString> unitsOf(const UseXML& xml);
// A temperature text of scale from in scale to ("C" or "F"), rounded as
// precisely as it was written; text that is no number stays as it is.
QString convertTemperature(const QString& temperature, const QString& from, const QString& to);

// The picture for an icon code: "-" and codes outside 0..47 get "na.png";
// other codes keep their text as read (a leading zero included). Throws
// FeedError for text that is not a whole number.
QString iconFile(const QString& icon, const QString& programFolder);
QString naIconFile(const QString& programFolder);

} // namespace WeatherDocument
