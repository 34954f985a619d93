/*
 * Builds the weather service's request and page addresses, checks that an answer holds the
 * elements read from it, and maps icon codes to picture files. A root attribute records which
 * temperature scale a cached document holds; unitsOf reads that or the service's own unit, and
 * read converts the temperature when it differs from the setting. Lookups go through
 * UseXML::XMLValue, so missing elements surface as FeedError.
 */
#include "feeds/WeatherDocument.h"

#include "feeds/FeedError.h"
#include "feeds/UseXML.h"

#include <cmath>

namespace WeatherDocument {

namespace {

// The partner identifier and key the service issued for this program.
constexpr auto kRequestFormat = "/weather/local/%1?cc=*&dayf=1&prod=xoap&link=xoap"
                                "&par=4718203956&key=a3d9e1b07c52f84e&unit=%2";
constexpr auto kPagePath = "/outlook/travel/businesstraveler/local/";
// Pictures exist for codes 0 through 47.
constexpr int kLastIconCode = 47;
// Written by markUnits and read back by unitsOf.
constexpr char kUnitsAttribute[] = "lanternfly-units";

// Plain concatenation: programFolder must already end with a separator.
QString iconFolder(const QString& programFolder)
{
    return programFolder + QStringLiteral("Images/Weather/");
}

// Three chained steps; each "//" step searches the whole document, so elements are found at any
// depth.
QString valueAt(const UseXML& xml, const char* element)
{
    return xml.XMLValue(
        {QStringLiteral("//weather"), QStringLiteral("//cc"), QString::fromLatin1(element)});
}

} // namespace

// Only an exact "F" gives "s"; "f", "C" or empty all give "m".
QString unitLetter(const QString& weatherUnits)
{
    return weatherUnits == QLatin1String("F") ? QStringLiteral("s") : QStringLiteral("m");
}

QString requestUrl(const QString& host, const QString& cityId, const QString& weatherUnits)
{
    // arg() would treat a "%1" inside the city id as a placeholder; build in parts.
    const QString path = QString::fromLatin1(kRequestFormat);
    const qsizetype city = path.indexOf(QLatin1String("%1"));
    const qsizetype unit = path.indexOf(QLatin1String("%2"));
    // The fixed format is cut at its two placeholders: the text before "%1", then cityId, then the
    // unit - city - 2 characters between the placeholders, then the unit letter. A city id
    // containing "%1" is therefore kept literally.
    return QStringLiteral("http://") + host + path.left(city) + cityId +
           path.mid(city + 2, unit - city - 2) + unitLetter(weatherUnits);
}

QString pageUrl(const QString& siteHost, const QString& cityId)
{
    return QStringLiteral("http://") + siteHost + QString::fromLatin1(kPagePath) + cityId;
}

bool isWeatherDocument(const UseXML& xml)
{
    const pugi::xml_document& document = xml.document();
    // Both elements only need to exist somewhere in the document, not one inside the other.
    return document.document_element() && document.select_node("//weather") &&
           document.select_node("//cc");
}

QString naIconFile(const QString& programFolder)
{
    return iconFolder(programFolder) + QStringLiteral("na.png");
}

QString iconFile(const QString& icon, const QString& programFolder)
{
    if (icon == QLatin1String("-"))
        return naIconFile(programFolder);
    bool ok = false;
    const int code = icon.toInt(&ok);
    if (!ok)
        throw FeedError(QStringLiteral("\"%1\" is not a valid integer value").arg(icon));
    // E.g. "48" or "-3" parse as numbers but fall outside the pictures and get na.png.
    if (code < 0 || code > kLastIconCode)
        return naIconFile(programFolder);
    return iconFolder(programFolder) + icon + QStringLiteral(".png");
}

QString scaleOf(const QString& weatherUnits)
{
    return unitLetter(weatherUnits) == QLatin1String("s") ? QStringLiteral("F")
                                                          : QStringLiteral("C");
}

void markUnits(UseXML& xml, const QString& weatherUnits)
{
    pugi::xml_node root = xml.document().document_element();
    if (!root)
        return;
    // An existing mark is overwritten rather than appended, so marking twice keeps one attribute.
    pugi::xml_attribute mark = root.attribute(kUnitsAttribute);
    if (!mark)
        mark = root.append_attribute(kUnitsAttribute);
    mark.set_value(scaleOf(weatherUnits).toLatin1().constData());
}

std::optional<QString> unitsOf(const UseXML& xml)
{
    const pugi::xml_document& document = xml.document();
    QString stated =
        QString::fromUtf8(document.document_element().attribute(kUnitsAttribute).value());
    // Without our mark, the service's head/ut is used.
    if (stated.isEmpty()) {
        const pugi::xpath_node ut = document.select_node("//head/ut");
        stated = ut ? UseXML::textOf(ut.node()) : QString();
    }
    // "c" and "f" in any case and with spaces are accepted; anything else gives nullopt, and read
    // then takes the temperature unconverted.
    stated = stated.trimmed().toUpper();
    if (stated == QLatin1String("C") || stated == QLatin1String("F"))
        return stated;
    return std::nullopt;
}

QString convertTemperature(const QString& temperature, const QString& from, const QString& to)
{
    bool ok = false;
    const double value = temperature.trimmed().toDouble(&ok);
    // Text that is no number, or a conversion to the same scale, returns the original text
    // unchanged, spaces included.
    if (!ok || from == to)
        return temperature;
    const double converted =
        to == QLatin1String("F") ? value * 9.0 / 5.0 + 32.0 : (value - 32.0) * 5.0 / 9.0;
    // Precision follows the input: "21.5" C to F gives 70.7 and "70.7"; "70" F to C gives 21.11
    // and "21".
    const int decimals = temperature.contains(QLatin1Char('.')) ? 1 : 0;
    const double scale = decimals == 0 ? 1.0 : 10.0;
    double rounded = std::round(converted * scale) / scale;
    // E.g. "31.95" F gives -0.0278, which rounds to -0.0; without this it would print as "-0.0".
    if (rounded == 0.0)
        rounded = 0.0; // never "-0"
    return QString::number(rounded, 'f', decimals);
}

Values read(const UseXML& xml, const QString& weatherUnits, const QString& programFolder,
            const std::optional<QString>& documentUnits)
{
    Values values;
    QString temperature = valueAt(xml, "//tmp");
    if (documentUnits)
        temperature = convertTemperature(temperature, *documentUnits, scaleOf(weatherUnits));
    // The degree sign is followed by the setting's own text, e.g. "21" + "°" + "C".
    values.Temp = temperature + QChar(0x00B0) + weatherUnits;
    values.Humidity = valueAt(xml, "//hmid") + QStringLiteral(" %");
    values.Icon = valueAt(xml, "//icon");
    // Throws for an icon text that is not a whole number, so read fails as a whole.
    values.IconFile = iconFile(values.Icon, programFolder);
    return values;
}

} // namespace WeatherDocument
