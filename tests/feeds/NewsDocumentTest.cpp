/*
 * Tests reading news feeds into items: the RSS, RDF and Atom date parsers, shifting a shown time
 * by a zone offset, real-world documents, the rule that reading stops at the first bad item,
 * cutting long texts to fixed widths, and NewsTable ordering. Each document test loads bytes into
 * a UseXML and passes its document and the download time to NewsDocument::read. read reports the
 * detected shape, the items read and an error text. Dates are compared as formatted text, so a
 * missing date shows as (none).
 */
#include "feeds/NewsDocument.h"

#include "core/DateTimeValue.h"
#include "feeds/NewsTable.h"
#include "feeds/UseXML.h"
#include "tests/feeds/FeedsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Turns an optional date value into the app's display text, or the marker (none), so cases with
// and without a date compare as plain strings.
QString formatted(std::optional<double> date)
{
    return date ? AppFormatSettings::formatDateTime(*date) : QStringLiteral("(none)");
}

// When the documents of these tests were downloaded.
double downloaded()
{
    // Items without a usable date take this moment, as the 09:00 expectations further down show.
    return DateTimeValue::fromDateTime(QDate(2007, 5, 15), QTime(9, 0));
}

TEST(NewsDocumentTest, DateTextsByPosition)
{
    const struct
    {
        bool rss;
        const char* text;
        const char* expected;
    } cases[] = {
        {false, "2007-05-14T08:30:00+00:00", "14.05.2007 08:30:00"},
        {false, "2007-05-14T08:30:00Z", "14.05.2007 08:30:00"},
        {false, "2007-05-14", "14.05.2007 00:00:00"}, // a date alone is midnight
        {false, "14 May 2007", "(none)"},
        {true, "Mon, 14 May 2007 08:30:00 GMT", "14.05.2007 08:30:00"},
        {true, "Fri, 14 Dec 2007 08:30:00 +0100", "14.12.2007 08:30:00"},
        {true, "Fri, 4 May 2007 08:30:00 GMT", "04.05.2007 08:30:00"}, // one-digit day
        {true, "Fri, 04 May 2007 08:30:00 GMT", "04.05.2007 08:30:00"},
        {true, "Mon, 14 Mai 2007 08:30:00 GMT", "(none)"}, // unknown month stays a name
        {true, "Mon, 14 may 2007 08:30:00 GMT", "(none)"}, // names compare exactly
        {true, "2007-05-14T08:30:00Z", "(none)"},
        {true, "Mon, 30 Feb 2007 08:30:00 GMT", "(none)"},
        {true, "", "(none)"},
    };
    // rss selects rssDate, otherwise rdfDate. The RDF parser takes ISO texts with or without a
    // zone and reads a date alone as midnight. The RSS parser takes only the day-name form with an
    // exactly matching month name and a real day of the month.
    for (const auto& c : cases) {
        const auto date = c.rss ? NewsDocument::rssDate(c.text) : NewsDocument::rdfDate(c.text);
        EXPECT_EQ(formatted(date), c.expected) << c.text;
    }
    // The text built before conversion keeps an unknown month name as it stands, so the conversion
    // finds no date.
    EXPECT_EQ(NewsDocument::rssConversionText("Mon, 14 Mai 2007 08:30:00 GMT"),
              "14.Mai.2007 08:30:00");
}

TEST(NewsDocumentTest, ShownTimeMovesByTheZoneAndShowsOnlyTheClock)
{
    // The zone argument is a whole-hour offset added to the clock, and only the time is shown.
    // Results wrap around midnight: 23:30 plus 2 gives 01:30, and 01:00 minus 12 gives 13:00.
    const double date = *NewsDocument::rdfDate("2007-05-14T08:30:00+00:00");
    EXPECT_EQ(NewsTable::shownTime(date, 0), "08:30");
    EXPECT_EQ(NewsTable::shownTime(date, 3), "11:30");
    EXPECT_EQ(NewsTable::shownTime(date, -5), "03:30");
    EXPECT_EQ(NewsTable::shownTime(*NewsDocument::rdfDate("2007-05-14T23:30:00"), 2), "01:30");
    EXPECT_EQ(NewsTable::shownTime(*NewsDocument::rdfDate("2007-05-14T01:00:00"), -12), "13:00");
}

TEST(NewsDocumentTest, RealWorldRssChannel)
{
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(fixture("rss-real-world.xml")));
    // downloaded() supplies the date for any item that has none.
    const auto reading = NewsDocument::read(xml.document(), downloaded());
    EXPECT_EQ(reading.shape, NewsDocument::Shape::Rss);
    EXPECT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    ASSERT_EQ(reading.items.size(), 3u);
    EXPECT_EQ(reading.items[0].Title, "Rivers riseacross the valley");
    EXPECT_EQ(reading.items[0].Desc, "<p>Heavy rain &amp; wind</p> for a <b>third</b> day.");
    EXPECT_EQ(reading.items[0].Link, "http://news.example.org/world/1");
    // Non-ASCII characters from several scripts must survive the fixture's encoding.
    EXPECT_EQ(reading.items[1].Title, QString::fromUtf8("Größte Brücke der Stadt eröffnet — 橋"));
    EXPECT_EQ(formatted(reading.items[2].Date), "06.05.2007 23:05:00");
}

TEST(NewsDocumentTest, RealWorldRdfInLatin1)
{
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(fixture("rdf-real-world.xml")));
    const auto reading = NewsDocument::read(xml.document(), downloaded());
    EXPECT_EQ(reading.shape, NewsDocument::Shape::Rdf);
    ASSERT_EQ(reading.items.size(), 2u);
    // The umlauts reading correctly shows that the Latin-1 fixture is decoded by its declared
    // encoding on load.
    EXPECT_EQ(reading.items[0].Title, QString::fromUtf8("Grüße aus München"));
    EXPECT_EQ(formatted(reading.items[1].Date), "14.05.2007 11:45:10");
}

TEST(NewsDocumentTest, RealWorldAtomFeed)
{
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(fixture("atom-real-world.xml")));
    const auto reading = NewsDocument::read(xml.document(), downloaded());
    EXPECT_EQ(reading.shape, NewsDocument::Shape::Atom);
    EXPECT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    ASSERT_EQ(reading.items.size(), 3u);
    // The alternate link, the summary before the content, updated before published,
    // in GMT; an HTML title is read for its words.
    EXPECT_EQ(reading.items[0].Title, "Bridge & river");
    EXPECT_EQ(reading.items[0].Link, "https://example.org/2007/05/bridge");
    EXPECT_EQ(reading.items[0].Desc, "The old bridgereopens.");
    EXPECT_EQ(formatted(reading.items[0].Date), "14.05.2007 08:30:00");
    // A link without rel is the alternate one; XHTML is read as its text.
    EXPECT_EQ(reading.items[1].Title, "Market day");
    EXPECT_EQ(reading.items[1].Link, "https://example.org/2007/05/market");
    EXPECT_EQ(reading.items[1].Desc, "Stalls from six.");
    EXPECT_EQ(formatted(reading.items[1].Date), "12.05.2007 07:15:30");
    // No alternate link: the first one.
    EXPECT_EQ(reading.items[2].Link, "https://example.org/2007/05/talk.mp3");
    EXPECT_EQ(reading.items[2].Desc, "");
    EXPECT_EQ(formatted(reading.items[2].Date), "12.05.2007 04:05:00");
}

TEST(NewsDocumentTest, AtomIsToldByItsNamespaceAndReadWithItsPrefix)
{
    // Each case gives the document, the expected shape, the number of items kept and whether an
    // error text is expected. The shape comes from the Atom namespace, not the element name, and
    // prefixed elements are read through their declared prefix.
    const struct
    {
        const char* document;
        NewsDocument::Shape shape;
        size_t items;
        bool error;
    } cases[] = {
        {"<atom:feed xmlns:atom=\"http://www.w3.org/2005/Atom\"><atom:entry>"
         "<atom:title>a</atom:title><atom:link href=\"https://e.org/a\"/>"
         "<atom:updated>2007-05-14T08:30:00Z</atom:updated></atom:entry></atom:feed>",
         NewsDocument::Shape::Atom, 1, false},
        {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>a</title><link "
         "href=\"x\"/></entry><entry><link href=\"x\"/></entry></feed>",
         NewsDocument::Shape::Atom, 1, true}, // the second has no title
        {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>a</title></entry></feed>",
         NewsDocument::Shape::Atom, 0, true}, // nothing to open
        {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry><title>a</title><link href=\"x\"/>"
         "<updated>14 May 2007</updated></entry></feed>",
         NewsDocument::Shape::Atom, 0, true},
        {"<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>no entries</title></feed>",
         NewsDocument::Shape::Atom, 0, false},
        {"<feed xmlns=\"http://purl.org/atom/ns#\"><entry><title>a</title></entry></feed>",
         NewsDocument::Shape::Unknown, 0, false}, // Atom 0.3
        {"<atom:feed xmlns=\"http://www.w3.org/2005/Atom\"><atom:entry/></atom:feed>",
         NewsDocument::Shape::Unknown, 0, false}, // the prefix is declared nowhere
    };
    // A fresh UseXML for each case keeps documents apart. The second case keeps its first entry
    // and stops at the untitled one; the fourth fails on a date form that atomDate refuses.
    for (const auto& c : cases) {
        UseXML xml;
        ASSERT_TRUE(xml.XMLLoadBytes(c.document)) << c.document;
        const auto reading = NewsDocument::read(xml.document(), downloaded());
        EXPECT_EQ(reading.shape, c.shape) << c.document;
        EXPECT_EQ(reading.items.size(), c.items) << c.document;
        EXPECT_EQ(!reading.error.isEmpty(), c.error) << c.document;
    }
    // An entry without a date is dated when it came, like an RSS item.
    UseXML xml;
    // This entry has no date, so it gets downloaded(), which is 09:00 on the download day.
    ASSERT_TRUE(xml.XMLLoadBytes("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry>"
                                 "<title>a</title><link href=\"x\"/></entry></feed>"));
    EXPECT_EQ(formatted(NewsDocument::read(xml.document(), downloaded()).items.at(0).Date),
              "15.05.2007 09:00:00");
}

TEST(NewsDocumentTest, AtomDates)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2007-05-14T08:30:00Z", "14.05.2007 08:30:00"},
        {"2007-05-14t08:30:00z", "14.05.2007 08:30:00"}, // RFC 3339 allows lower case
        {"2007-05-14T10:30:00+02:00", "14.05.2007 08:30:00"},
        {"2007-05-14T00:30:00-01:30", "14.05.2007 02:00:00"},
        {"2007-05-14T08:30:00.123456Z", "14.05.2007 08:30:00"},
        {"2007-05-14T08:30:00", "14.05.2007 08:30:00"}, // no zone: GMT
        {"2007-05-14", "(none)"},
        {"2007-02-30T08:30:00Z", "(none)"},
        {"Mon, 14 May 2007 08:30:00 GMT", "(none)"},
        {"", "(none)"},
    };
    // atomDate needs both a date and a time. Fractional seconds are dropped, the offset is
    // subtracted to reach GMT (00:30 at -01:30 is 02:00), and a missing zone is read as GMT.
    for (const auto& c : cases)
        EXPECT_EQ(formatted(NewsDocument::atomDate(c.text)), c.expected) << c.text;
}

// Items before the first bad one are kept and the error is set. An <rss/> without a channel is an
// error, but an empty channel is not. A feed without the Atom namespace and an upper-case RSS root
// give no items and no error.
TEST(NewsDocumentTest, ReadingStopsAtTheFirstBadItem)
{
    const struct
    {
        const char* document;
        size_t items;
        bool error;
    } cases[] = {
        {"<rss><channel><item><title>a</title><link>l</link><description>d</description>"
         "<pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate></item>"
         "<item><title>b</title><description>d</description>"
         "<pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate></item>"
         "<item><title>c</title><link>l</link><description>d</description>"
         "<pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate></item></channel></rss>",
         1, true}, // no link
        {"<rss><channel><item><title>a</title><link>l</link><description>d</description>"
         "<pubDate>yesterday</pubDate></item></channel></rss>",
         0, true},
        {"<rss/>", 0, true}, // no channel
        {"<rss><channel><title>empty</title></channel></rss>", 0, false},
        {"<rdf:RDF><item><title>a</title><link>l</link><description>d</description></item>"
         "</rdf:RDF>",
         0, true}, // fewer than four children
        {"<feed><entry><title>a</title></entry></feed>", 0, false},
        {"<RSS><channel/></RSS>", 0, false},
    };
    for (const auto& c : cases) {
        UseXML xml;
        ASSERT_TRUE(xml.XMLLoadBytes(c.document)) << c.document;
        const auto reading = NewsDocument::read(xml.document(), downloaded());
        EXPECT_EQ(reading.items.size(), c.items) << c.document;
        EXPECT_EQ(!reading.error.isEmpty(), c.error) << c.document;
    }
}

TEST(NewsDocumentTest, RssItemsWithoutDescriptionOrDateAreRead)
{
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(
        "<rss><channel><item><title>a</title><link>l</link>"
        "<pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate></item>"
        "<item><title>b</title><link>l</link><description>d</description></item>"
        "<item><title>c</title><link>l</link><pubDate> </pubDate></item></channel></rss>"));
    // For RSS, description and date are optional. A missing description reads as empty, and a
    // missing or blank pubDate falls back to downloaded(); a missing link still stops reading, as
    // the earlier cases show.
    const auto reading = NewsDocument::read(xml.document(), downloaded());
    EXPECT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    ASSERT_EQ(reading.items.size(), 3u);
    EXPECT_EQ(reading.items[0].Desc, "");
    EXPECT_EQ(formatted(reading.items[0].Date), "14.05.2007 08:30:00");
    EXPECT_EQ(reading.items[1].Desc, "d");
    EXPECT_EQ(formatted(reading.items[1].Date), "15.05.2007 09:00:00");
    EXPECT_EQ(formatted(reading.items[2].Date), "15.05.2007 09:00:00");
}

TEST(NewsDocumentTest, LongTextsAreCutToTheColumnWidths)
{
    // 300 characters of two bytes each and 600 link bytes exceed both widths. The exact sizes show
    // each field is cut to its constant, counted in QString characters.
    const QString longTitle(300, QChar(0x00E9));
    const QByteArray document =
        "<rss><channel><item><title>" + longTitle.toUtf8() + "</title><link>" +
        QByteArray(600, 'l') +
        "</link><description>d</description>"
        "<pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate></item></channel></rss>";
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(document));
    const auto reading = NewsDocument::read(xml.document(), downloaded());
    ASSERT_EQ(reading.items.size(), 1u);
    EXPECT_EQ(reading.items[0].Title.size(), NewsDocument::kTitleWidth);
    EXPECT_EQ(reading.items[0].Link.size(), NewsDocument::kLinkWidth);
}

TEST(NewsDocumentTest, TableKeepsNewestFirstAndFillsBothSlots)
{
    NewsTable table;
    // slotRow returns null while the table is empty.
    EXPECT_EQ(table.slotRow(0), nullptr);
    const auto item = [](const char* title, const char* time) {
        return NewsDocument::Item{title, "", "",
                                  *NewsDocument::rdfDate(QString("2007-05-14T") + time)};
    };
    // With only one row, both slots show it.
    table.add(item("ten", "10:00:00"));
    EXPECT_EQ(table.slotRow(0)->Title, "ten");
    EXPECT_EQ(table.slotRow(1)->Title, "ten"); // one item serves both slots
    table.add(item("twelve", "12:00:00"));
    table.add(item("eleven", "11:00:00"));
    table.add(item("eleven again", "11:00:00"));
    // Rows are kept newest first. The two 11:00 items keep the order they were added in, so the
    // first one fills slot 1 and the later one follows at row 2.
    EXPECT_EQ(table.slotRow(0)->Title, "twelve");
    EXPECT_EQ(table.slotRow(1)->Title, "eleven");
    EXPECT_EQ(table.rows()[2].Title, "eleven again");
}

} // namespace
