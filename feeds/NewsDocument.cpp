/*
 * Reads RDF, RSS 2.0 and Atom documents already parsed by pugixml into news items. shapeOf tells
 * the shape from the root element. read then walks that shape's item or entry elements and turns
 * each into an Item through readItem or readAtomEntry. Texts are flattened to one line and cut to
 * the table widths; dates go through fixed-position conversion texts (RDF, RSS) or an ISO reader
 * (Atom) into day counts. An item that lacks a required child or a readable date throws the
 * file-local ItemError, which read catches, so the items before it are kept and its message
 * becomes the reading's error.
 */
#include "feeds/NewsDocument.h"

#include "core/DateTimeValue.h"
#include "core/TextUtils.h"
#include "feeds/UseXML.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <pugixml.hpp>
#include <string>

namespace NewsDocument {

namespace {

// Thrown only inside this file by the item readers and caught in read, so one bad item ends the
// reading without an exception reaching callers.
class ItemError
{
public:
    explicit ItemError(QString message) : m_message(std::move(message)) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Characters first..last, counted from 1, as far as the text reaches.
QString positions(const QString& text, int first, int last)
{
    // mid clips to the text, so a short text gives fewer characters or an empty one rather than
    // failing; first 9 and last 10 take the zero-based indexes 8 and 9.
    return text.mid(first - 1, last - first + 1);
}

// Cut to width characters, never inside a surrogate pair.
QString cut(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    qsizetype end = width;
    // With width 255 and a high surrogate at index 254, end drops to 254, so the pair is left out
    // whole instead of keeping a lone half.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Line breaks are removed before cutting, so the width counts only the characters that stay on the
// line.
QString oneLine(const QString& text, int width)
{
    QString result;
    ReplaceLineBreaks(text, QString(), result);
    return cut(result, width);
}

// Skips text, comment and other non-element nodes; gives an empty node when parent has no element
// child, which read reports for RSS as a missing channel.
pugi::xml_node firstElement(const pugi::xml_node& parent)
{
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            return child;
    }
    return {};
}

// The n-th child node (from 0), counting elements only: whitespace between
// elements is not kept, so this is what a feed author sees as the n-th child.
pugi::xml_node elementAt(const pugi::xml_node& parent, int n)
{
    for (pugi::xml_node child = firstElement(parent); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        // Counts n down on each element, so n 3 returns the fourth element, as readItem wants for
        // an RDF item's date.
        if (n-- == 0)
            return child;
    }
    return {};
}

QString childText(const pugi::xml_node& item, const char* name)
{
    // Only a missing child throws; what a present but empty child gives is up to UseXML::textOf.
    const pugi::xml_node child = item.child(name);
    if (!child)
        throw ItemError(QStringLiteral("An item has no \"%1\"").arg(QString::fromLatin1(name)));
    return UseXML::textOf(child);
}

// The element names of an Atom feed carry the prefix its root has, if any.
struct AtomNames
{
    // Empty for an unprefixed root, else the root's prefix with its colon, such as "a:", so
    // name("entry") is "a:entry".
    std::string prefix;
    std::string name(const char* local) const { return prefix + local; }
};

QString attributeText(const pugi::xml_node& node, const char* name)
{
    // A missing attribute has an empty value here, so an absent rel and an empty rel are treated
    // alike.
    return QString::fromUtf8(node.attribute(name).value()).trimmed();
}

QString atomLink(const pugi::xml_node& entry, const AtomNames& names)
{
    const std::string link = names.name("link");
    const pugi::xml_node first = entry.child(link.c_str());
    // As an RSS item, an entry is a headline to open.
    if (!first)
        throw ItemError(QStringLiteral("An entry has no \"link\""));
    // Walks only sibling link elements; the first with no rel or rel "alternate" wins, so a later
    // alternate beats an earlier rel "self".
    for (pugi::xml_node node = first; node; node = node.next_sibling(link.c_str())) {
        const QString rel = attributeText(node, "rel");
        if (rel.isEmpty() || rel == QLatin1String("alternate"))
            return attributeText(node, "href");
    }
    // No link qualified: the first one's href, empty if it has none.
    return attributeText(first, "href");
}

// An Atom text construct of type "html" holds markup as text: its words only.
QString htmlText(const QString& html)
{
    // Tags are stripped before entities are decoded, so "&lt;b&gt;" becomes a literal "<b>" that
    // stays in the text.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression entity(
        QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]+);"));
    QString text = html;
    text.remove(tag);
    QString out;
    // from marks the end of the last entity handled; the text between entities is copied
    // unchanged.
    qsizetype from = 0;
    for (auto match = entity.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        out += QStringView(text).mid(from, found.capturedStart() - from);
        from = found.capturedEnd();
        const QString name = found.captured(1);
        static const std::pair<const char*, char32_t> kNamed[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
        // Zero means not decoded: unknown names leave it, a failed toUInt returns it, and "&#0;"
        // gives it too.
        char32_t code = 0;
        if (name.startsWith(QLatin1String("#x")) || name.startsWith(QLatin1String("#X")))
            code = name.mid(2).toUInt(nullptr, 16);
        else if (name.startsWith(QLatin1Char('#')))
            code = name.mid(1).toUInt();
        // "&#x26;" gives 0x26, "&#38;" gives 38 and "&amp;" gives '&'; a name matching no entry
        // keeps the numeric result.
        for (const auto& [named, character] : kNamed) {
            if (name == QLatin1String(named))
                code = character;
        }
        // Unknown names, and numbers that are no character, stay as written.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            out += found.captured(0);
        else
            out += QString::fromUcs4(&code, 1);
    }
    out += QStringView(text).mid(from);
    return out;
}

// Title and link are required and throw when missing; summary, content, updated and published may
// all be absent.
Item readAtomEntry(const pugi::xml_node& entry, const AtomNames& names, double downloadTime)
{
    Item item;
    const pugi::xml_node title = entry.child(names.name("title").c_str());
    QString titleText = childText(entry, names.name("title").c_str());
    // Only type "html" is stripped of markup; any other type keeps its text content as is.
    if (attributeText(title, "type") == QLatin1String("html"))
        titleText = htmlText(titleText);
    item.Title = oneLine(titleText, kTitleWidth);
    item.Link = oneLine(atomLink(entry, names), kLinkWidth);
    pugi::xml_node description = entry.child(names.name("summary").c_str());
    if (!description)
        description = entry.child(names.name("content").c_str());
    item.Desc = oneLine(UseXML::textOf(description), kDescWidth);
    pugi::xml_node dated = entry.child(names.name("updated").c_str());
    if (!dated)
        dated = entry.child(names.name("published").c_str());
    const QString dateText = UseXML::textOf(dated);
    // An entry whose updated or published text comes out empty is dated downloadTime; a present
    // text that atomDate rejects throws.
    const std::optional<double> date =
        dateText.isEmpty() ? std::optional<double>(downloadTime) : atomDate(dateText);
    if (!date)
        throw ItemError(QStringLiteral("\"%1\" is not a valid date and time").arg(dateText));
    item.Date = *date;
    return item;
}

// RDF items need title, link and description, RSS items only title and link; both throw ItemError
// on a missing one or an unreadable date.
Item readItem(const pugi::xml_node& node, Shape shape, double downloadTime)
{
    Item item;
    item.Title = oneLine(childText(node, "title"), kTitleWidth);
    item.Link = oneLine(childText(node, "link"), kLinkWidth);
    QString dateText;
    std::optional<double> date;
    if (shape == Shape::Rdf) {
        item.Desc = oneLine(childText(node, "description"), kDescWidth);
        // The RDF date is taken from the fourth element, whatever its name, after title, link and
        // description.
        const pugi::xml_node fourth = elementAt(node, 3);
        if (!fourth)
            throw ItemError(QStringLiteral("An item has fewer than four children"));
        dateText = UseXML::textOf(fourth);
        date = rdfDate(dateText);
    } else {
        // Both are optional in RSS 2.0: an item without them is still news.
        item.Desc = oneLine(UseXML::textOf(node.child("description")), kDescWidth);
        dateText = UseXML::textOf(node.child("pubDate"));
        date = dateText.isEmpty() ? std::optional<double>(downloadTime) : rssDate(dateText);
    }
    if (!date)
        throw ItemError(QStringLiteral("\"%1\" is not a valid date and time").arg(dateText));
    item.Date = *date;
    return item;
}

} // namespace

Shape shapeOf(const pugi::xml_document& document)
{
    // A document without a root gives an empty name and ends as Unknown.
    const pugi::xml_node root = document.document_element();
    const std::string_view name = root ? root.name() : "";
    if (name == "rdf:RDF")
        return Shape::Rdf;
    if (name == "rss")
        return Shape::Rss;
    // Atom is told by its namespace, declared on the root with or without a prefix.
    const size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    const std::string declaration =
        colon == std::string_view::npos ? "xmlns" : "xmlns:" + std::string(name.substr(0, colon));
    // Root "atom:feed" needs "xmlns:atom" equal to kAtomNamespace and root "feed" needs "xmlns"; a
    // feed root in any other namespace is Unknown.
    if (local == "feed" &&
        std::string_view(root.attribute(declaration.c_str()).value()) == kAtomNamespace)
        return Shape::Atom;
    return Shape::Unknown;
}

QString rdfConversionText(const QString& dateText)
{
    // "2026-03-26T14:05:00+01:00" gives "26.03.2026 14:05:00"; the offset after position 19 is
    // dropped.
    return positions(dateText, 9, 10) + QLatin1Char('.') + positions(dateText, 6, 7) +
           QLatin1Char('.') + positions(dateText, 1, 4) + QLatin1Char(' ') +
           positions(dateText, 12, 19);
}

QString rssConversionText(const QString& pubDate)
{
    // "Www, D Mon ..." with a one-digit day is valid too; everything after the
    // day then sits one position earlier.
    const bool oneDigitDay = pubDate.size() > 6 && pubDate.at(5).isDigit() && pubDate.at(6) == ' ';
    const int shift = oneDigitDay ? 1 : 0;
    const QString day = positions(pubDate, 6, 7 - shift);
    QString month = positions(pubDate, 9 - shift, 11 - shift);
    // Matching is case-sensitive: "Mar" becomes "3", "MAR" stays as written.
    for (size_t i = 0; i < MonthAbbr.size(); ++i) {
        if (month == QLatin1String(MonthAbbr[i])) {
            month = QString::number(i + 1);
            break;
        }
    }
    return day + QLatin1Char('.') + month + QLatin1Char('.') +
           positions(pubDate, 13 - shift, 16 - shift) + QLatin1Char(' ') +
           positions(pubDate, 18 - shift, 25 - shift);
}

std::optional<double> rdfDate(const QString& dateText)
{
    // The day count comes from AppFormatSettings::parseDateTime; nothing comes back when it
    // rejects the conversion text.
    return AppFormatSettings::parseDateTime(rdfConversionText(dateText));
}

std::optional<double> rssDate(const QString& pubDate)
{
    return AppFormatSettings::parseDateTime(rssConversionText(pubDate));
}

std::optional<double> atomDate(const QString& dateText)
{
    const QString text = dateText.trimmed();
    // RFC 3339 wants a zone; a date-time without one is read as GMT too.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Qt accepts a date alone as ISO, so at least 19 characters with 'T' or 't' at index 10 are
    // required to insist on a time.
    if (!time.isValid() || text.size() < 19 || text.at(10).toUpper() != QLatin1Char('T'))
        return std::nullopt;
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    // toUTC makes a text with an offset count from UTC: 14:05+01:00 becomes 13:05.
    return DateTimeValue::fromQDateTime(time.toUTC());
}

Reading read(const pugi::xml_document& document, double downloadTime)
{
    Reading reading;
    reading.shape = shapeOf(document);
    if (reading.shape == Shape::Atom) {
        // Entries are looked up only as direct children of the root, under the root's own prefix.
        const std::string root = document.document_element().name();
        const size_t colon = root.find(':');
        const AtomNames names{colon == std::string::npos ? std::string()
                                                         : root.substr(0, colon + 1)};
        const std::string entry = names.name("entry");
        try {
            for (pugi::xml_node node = document.document_element().child(entry.c_str()); node;
                 node = node.next_sibling(entry.c_str()))
                reading.items.push_back(readAtomEntry(node, names, downloadTime));
        } catch (const ItemError& error) {
            reading.error = error.message();
        }
        return reading;
    }
    // Unknown leaves container empty, so it returns no items and no error; only RSS reports a
    // missing channel.
    pugi::xml_node container;
    if (reading.shape == Shape::Rdf)
        container = document.document_element();
    else if (reading.shape == Shape::Rss)
        container = firstElement(document.document_element());
    if (!container) {
        if (reading.shape == Shape::Rss)
            reading.error = QStringLiteral("The feed has no channel");
        return reading;
    }
    try {
        // Items are pushed in document order; the first ItemError ends the loop and keeps those
        // already read.
        for (pugi::xml_node node = container.child("item"); node; node = node.next_sibling("item"))
            reading.items.push_back(readItem(node, reading.shape, downloadTime));
    } catch (const ItemError& error) {
        reading.error = error.message();
    }
    return reading;
}

} // namespace NewsDocument
