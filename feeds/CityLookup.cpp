/*
 * Finds a weather place in one of two ways. One is the classic service's XML search, whose answer
 * parseAnswer turns into locations. The other is Open-Meteo's geocoding, whose results are
 * narrowed by any text the user typed after the first comma. Both go through searchWith, which
 * checks connectivity first and turns any exception into a BadAnswer result, so callers get an
 * outcome and never a throw. entryText and parseEntry turn a location into the list text "(id)
 * name" and back.
 */
#include "feeds/CityLookup.h"

#include "feeds/FeedError.h"
#include "feeds/FeedFetcher.h"
#include "feeds/UseXML.h"

#include <QUrl>

#include <algorithm>
#include <functional>

namespace CityLookup {

// Only the typed place is percent-encoded; the host is inserted as given.
QString requestAddress(const QString& host, const QString& place)
{
    return QStringLiteral("http://") + host + QStringLiteral("/search/search?where=") +
           QString::fromLatin1(QUrl::toPercentEncoding(place));
}

std::vector<Location> parseAnswer(const QByteArray& answer)
{
    UseXML xml;
    if (!xml.XMLLoadBytes(answer) || xml.isEmpty())
        throw FeedError(QStringLiteral("The weather service's answer is not a list of places: ") +
                        xml.lastError());
    std::vector<Location> locations;
    // Text and comment children of the root are skipped. Each element becomes a location, and an
    // element without an id attribute gets an empty id.
    for (const pugi::xml_node& child : xml.document().document_element().children()) {
        if (child.type() != pugi::node_element)
            continue;
        Location location;
        location.id = QString::fromUtf8(child.attribute("id").value());
        // A place without a name cannot be chosen: the answer is not what was asked for.
        if (!child.first_child())
            throw FeedError(QStringLiteral("A place in the weather service's answer has no name"));
        location.name = UseXML::textOf(child.first_child());
        locations.push_back(std::move(location));
    }
    return locations;
}

QString entryText(const Location& location)
{
    return QStringLiteral("(") + location.id + QStringLiteral(") ") + location.name;
}

bool parseEntry(const QString& entry, Location* location)
{
    // The id is taken whole from between the parentheses, whatever its length.
    const qsizetype close = entry.indexOf(QLatin1String(") "));
    if (!entry.startsWith(u'(') || close < 0)
        return false;
    // For "(12) Leeds", close is 3, which gives the id "12" and the name "Leeds". The first ") "
    // ends the id, so a name may contain ") " but an id may not.
    location->id = entry.mid(1, close - 1);
    location->name = entry.mid(close + 2);
    return true;
}

namespace {

Result searchWith(FeedFetcher& fetcher, const std::function<std::vector<Location>()>& find)
{
    Result result;
    try {
        // When offline, nothing is downloaded and the location list stays empty.
        if (!fetcher.InternetAvailable()) {
            result.outcome = Result::Outcome::Offline;
            return result;
        }
        result.locations = find();
    } catch (const std::exception& error) {
        result.outcome = Result::Outcome::BadAnswer;
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

// "United Kingdom" -> "UK".
QString initials(const QString& name)
{
    // Empty words are skipped, so front() always has a letter to take. "Bosnia and Herzegovina"
    // gives "BAH".
    QString letters;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        letters += word.front().toUpper();
    return letters;
}

} // namespace

Result search(FeedFetcher& fetcher, const QString& address)
{
    return searchWith(fetcher, [&] { return parseAnswer(fetcher.download(address)); });
}

QString placesAddress(const QString& geocodingUrl, const QString& typed)
{
    // Only the text before the first comma is looked up, so "London, UK" sends "London".
    return OpenMeteo::geocodingUrl(geocodingUrl, typed.section(QLatin1Char(','), 0, 0));
}

std::vector<Location> matchingPlaces(const std::vector<OpenMeteo::Place>& places,
                                     const QString& typed)
{
    // The hint is everything after the first comma, so "Paris, Texas, US" gives "Texas, US".
    const QString hint = typed.section(QLatin1Char(','), 1).trimmed();
    const auto named = [&](const OpenMeteo::Place& place) {
        for (const QString& part :
             {place.region, place.country, place.countryCode, initials(place.country)}) {
            if (!part.isEmpty() && part.startsWith(hint, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    // With no hint, or with a hint that no place matches, every place is kept, so a mistyped
    // country does not empty the list.
    const bool anyNamed = !hint.isEmpty() && std::any_of(places.begin(), places.end(), named);
    std::vector<Location> locations;
    for (const OpenMeteo::Place& place : places) {
        if (!anyNamed || named(place))
            locations.push_back({place.coordinates.toText(), place.displayName()});
    }
    return locations;
}

Result searchPlaces(FeedFetcher& fetcher, const QString& address, const QString& typed)
{
    return searchWith(fetcher, [&] {
        return matchingPlaces(OpenMeteo::readPlaces(fetcher.download(address)), typed);
    });
}

} // namespace CityLookup
