#pragma once

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace pugi {
class xml_document;
}

// Reading the feed shapes the news panel accepts: RDF ("rdf:RDF" root,
// "item" children), RSS 2.0 ("rss" root, the channel's "item" children) and
// Atom 1.0 ("feed" root in the Atom namespace, "entry" children).
namespace NewsDocument {

inline constexpr std::array<const char*, 12> MonthAbbr = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class Shape
{
    Rdf,
    Rss,
    Atom,
    Unknown
};

inline constexpr char kAtomNamespace[] = "http://www.w3.org/2005/Atom";
Shape shapeOf(const pugi::xml_document& document);

// Conversion texts "day.month.year time" from the date texts, by fixed
// positions; the zone is ignored. An RSS month name becomes its number, an
// unknown name stays as it is (and then does not convert).
QString rdfConversionText(const QString& dateText);
QString rssConversionText(const QString& pubDate);
// The dates as day counts; nothing when the text does not convert.
std::optional<double> rdfDate(const QString& dateText);
std::optional<double> rssDate(const QString& pubDate);
// An Atom date (RFC 3339, "2026-03-26T14:05:00+01:00") in GMT, as the other
// shapes' dates are read.
std::optional<double> atomDate(const QString& dateText);

struct Item
{
    QString Title;
    QString Link;
    QString Desc;
    double Date = 0;
};

struct Reading
{
    Shape shape = Shape::Unknown;
    // The items read, in document order, up to the first bad one.
    std::vector<Item> items;
    // Why reading stopped early; empty when every item was read.
    QString error;
};

// Texts are taken as their whole text content with line breaks removed and
// cut to the table's widths. An RSS item without a description has an empty
// one, and one without a date (or with an empty one) is dated downloadTime,
// the day count of when the document was downloaded. An Atom entry takes the
// link of rel "alternate" (or of no rel), else its first link (it must have
// one); its summary, else its content; its updated, else its published date.
Reading read(const pugi::xml_document& document, double downloadTime);

constexpr int kTitleWidth = 255;
constexpr int kDescWidth = 255;
constexpr int kLinkWidth = 500;

} // namespace NewsDocument
