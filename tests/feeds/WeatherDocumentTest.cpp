/*
 * Checks how weather documents are requested and read: the URL built for a city and unit, the
 * values read from a loaded XML document, temperature conversion between the cached and the wanted
 * scale, and the picture file chosen from an icon code. Each test loads XML through UseXML and
 * calls the static WeatherDocument functions directly.
 */
#include "feeds/WeatherDocument.h"

#include "feeds/FeedError.h"
#include "feeds/UseXML.h"
#include "tests/feeds/FeedsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Picture paths are expected as this folder plus Images/Weather/ and the file name.
const QString kFolder = "/opt/lf/";

TEST(WeatherDocumentTest, RequestCarriesCityUnitAndServiceKeysAsGiven)
{
    EXPECT_EQ(WeatherDocument::requestUrl("xml.example:8080", "ABCD0001", "C"),
              "http://xml.example:8080/weather/local/ABCD0001?cc=*&dayf=1&prod=xoap&link=xoap"
              "&par=4718203956&key=a3d9e1b07c52f84e&unit=m");
    // Only an upper-case F selects the unit letter s; any other text, lower-case f and empty
    // included, gives m.
    EXPECT_EQ(WeatherDocument::unitLetter("F"), "s");
    EXPECT_EQ(WeatherDocument::unitLetter("f"), "m");
    EXPECT_EQ(WeatherDocument::unitLetter(""), "m");
    // No city yet: the query follows the path directly; an id is inserted unescaped.
    EXPECT_TRUE(
        WeatherDocument::requestUrl("h", "", "F").startsWith("http://h/weather/local/?cc=*"));
    EXPECT_TRUE(WeatherDocument::requestUrl("h", "%1 x", "F")
                    .startsWith("http://h/weather/local/%1 x?cc="));
    EXPECT_EQ(WeatherDocument::pageUrl("site.example", "ABCD0001"),
              "http://site.example/outlook/travel/businesstraveler/local/ABCD0001");
}

TEST(WeatherDocumentTest, ReadsCurrentConditionsAheadOfTheForecast)
{
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(fixture("weather.xml")));
    ASSERT_TRUE(WeatherDocument::isWeatherDocument(xml));
    const auto values = WeatherDocument::read(xml, "C", kFolder);
    // Without the cached-units argument the number is kept as read and only the unit after the
    // degree sign follows the request: 21°C here, 21°F below.
    EXPECT_EQ(values.Temp, QString::fromUtf8("21°C"));
    EXPECT_EQ(values.Humidity, "64 %");
    EXPECT_EQ(values.Icon, "30");
    EXPECT_EQ(values.IconFile, "/opt/lf/Images/Weather/30.png");
    EXPECT_EQ(WeatherDocument::read(xml, "F", kFolder).Temp, QString::fromUtf8("21°F"));
}

TEST(WeatherDocumentTest, MissingValuesAndMissingElements)
{
    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes("<weather><cc><icon>-</icon></cc></weather>"));
    const auto values = WeatherDocument::read(xml, "C", kFolder);
    // Missing temperature and humidity still keep their suffixes, and the icon "-" maps to na.png.
    EXPECT_EQ(values.Temp, QString::fromUtf8("°C"));
    EXPECT_EQ(values.Humidity, " %");
    EXPECT_EQ(values.IconFile, "/opt/lf/Images/Weather/na.png");

    ASSERT_TRUE(xml.XMLLoadBytes("<error><err type=\"1\">Invalid key</err></error>"));
    EXPECT_FALSE(WeatherDocument::isWeatherDocument(xml));
    // A document that isWeatherDocument rejects makes read throw instead of returning empty
    // values.
    EXPECT_THROW(WeatherDocument::read(xml, "C", kFolder), FeedError);
}

TEST(WeatherDocumentTest, TheCacheKeepsItsScaleAndConvertsToTheOther)
{
    // Whole-number input gives whole degrees: 21 °C is 69.8 °F, shown as 70; 0 °F is -17.8 °C,
    // shown as -18; 31 °F is -0.6 °C, shown as -1. Decimal input keeps one decimal (21.5 °C is
    // 70.7 °F), spaces are trimmed, and text that is not a number, or is empty, passes through
    // unchanged.
    const struct
    {
        const char *text, *from, *to, *expected;
    } conversions[] = {
        {"21", "C", "F", "70"},  {"70", "F", "C", "21"},   {"-40", "C", "F", "-40"},
        {"32", "F", "C", "0"},   {"31", "F", "C", "-1"},   {"21.5", "C", "F", "70.7"},
        {"21", "C", "C", "21"},  {"N/A", "C", "F", "N/A"}, {"", "F", "C", ""},
        {" 5 ", "C", "F", "41"}, {"0", "F", "C", "-18"},   {"33", "F", "C", "1"},
    };
    for (const auto& c : conversions)
        EXPECT_EQ(WeatherDocument::convertTemperature(c.text, c.from, c.to), c.expected)
            << c.text << c.from << c.to;

    UseXML xml;
    ASSERT_TRUE(xml.XMLLoadBytes(fixture("weather.xml"))); // the service says <ut>C</ut>
    EXPECT_EQ(WeatherDocument::unitsOf(xml), "C");
    // markUnits changes the unit the document records, so its 21 is now taken as Fahrenheit and
    // read in Celsius as -6, since 21 °F is -6.1 °C.
    WeatherDocument::markUnits(xml, "F");
    EXPECT_EQ(WeatherDocument::unitsOf(xml), "F");
    EXPECT_EQ(WeatherDocument::read(xml, "C", kFolder, WeatherDocument::unitsOf(xml)).Temp,
              QString::fromUtf8("-6°C"));
    ASSERT_TRUE(xml.XMLLoadBytes("<weather><cc><tmp>3</tmp></cc></weather>"));
    // Without a <ut> element the cached units are unknown.
    EXPECT_EQ(WeatherDocument::unitsOf(xml), std::nullopt);
}

// Numbers 0..47 give their own file with the text kept as written, so 05 stays 05.png; other
// numbers and "-" give na.png; anything that does not parse as an integer, an overflowing one
// included, throws FeedError.
TEST(WeatherDocumentTest, IconCodeChoosesThePicture)
{
    const struct
    {
        const char* icon;
        const char* file; // nullptr: not a number, throws
    } cases[] = {
        {"0", "0.png"},   {"47", "47.png"},  {"48", "na.png"},         {"-1", "na.png"},
        {"-", "na.png"},  {"05", "05.png"},  {"abc", nullptr},         {"", nullptr},
        {"3.5", nullptr}, {"../x", nullptr}, {"99999999999", nullptr},
    };
    for (const auto& c : cases) {
        if (c.file)
            EXPECT_EQ(WeatherDocument::iconFile(c.icon, kFolder),
                      QString("/opt/lf/Images/Weather/") + c.file)
                << c.icon;
        else
            EXPECT_THROW(WeatherDocument::iconFile(c.icon, kFolder), FeedError) << c.icon;
    }
}

} // namespace
