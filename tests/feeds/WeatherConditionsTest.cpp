/*
 * Checks the condition table that maps Open-Meteo WMO codes and MET Norway symbol codes to picture
 * numbers and captions. One test walks WeatherConditions::table() and compares the codes it covers
 * against the documented lists below. The others look codes up through fromWmo() and
 * fromMetSymbol(), covering day and night variants and codes the table does not know.
 */
#include "feeds/WeatherConditions.h"

#include "tests/feeds/FeedsTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

using WeatherConditions::fromMetSymbol;
using WeatherConditions::fromWmo;
using WeatherConditions::kNoPicture;

// Every code the providers document: WMO weather interpretation codes of
// Open-Meteo, and MET Norway's symbol codes without their variant.
const int kWmoCodes[] = {0,  1,  2,  3,  45, 48, 51, 53, 55, 56, 57, 61, 63, 65,
                         66, 67, 71, 73, 75, 77, 80, 81, 82, 85, 86, 95, 96, 99};
// Base names only: the lookups below add a _day, _night or _polartwilight variant to these where
// the symbol has one.
const char* const kMetSymbols[] = {"clearsky",
                                   "cloudy",
                                   "fair",
                                   "fog",
                                   "heavyrain",
                                   "heavyrainandthunder",
                                   "heavyrainshowers",
                                   "heavyrainshowersandthunder",
                                   "heavysleet",
                                   "heavysleetandthunder",
                                   "heavysleetshowers",
                                   "heavysleetshowersandthunder",
                                   "heavysnow",
                                   "heavysnowandthunder",
                                   "heavysnowshowers",
                                   "heavysnowshowersandthunder",
                                   "lightrain",
                                   "lightrainandthunder",
                                   "lightrainshowers",
                                   "lightrainshowersandthunder",
                                   "lightsleet",
                                   "lightsleetandthunder",
                                   "lightsleetshowers",
                                   "lightsnow",
                                   "lightsnowandthunder",
                                   "lightsnowshowers",
                                   "lightssleetshowersandthunder",
                                   "lightssnowshowersandthunder",
                                   "partlycloudy",
                                   "rain",
                                   "rainandthunder",
                                   "rainshowers",
                                   "rainshowersandthunder",
                                   "sleet",
                                   "sleetandthunder",
                                   "sleetshowers",
                                   "sleetshowersandthunder",
                                   "snow",
                                   "snowandthunder",
                                   "snowshowers",
                                   "snowshowersandthunder"};

// Each picture must lie in 0..47 and each code may sit in one row only; a failed set insert means
// a repeat.
TEST(WeatherConditionsTest, EveryDocumentedCodeHasOnePictureOfTheSheet)
{
    std::set<int> wmoSeen;
    std::set<std::string> metSeen;
    for (const WeatherConditions::Row& row : WeatherConditions::table()) {
        EXPECT_GE(row.dayPicture, 0) << row.caption;
        EXPECT_LE(row.dayPicture, 47) << row.caption;
        EXPECT_GE(row.nightPicture, 0) << row.caption;
        EXPECT_LE(row.nightPicture, 47) << row.caption;
        for (const int code : row.wmoCodes)
            EXPECT_TRUE(wmoSeen.insert(code).second) << "WMO " << code << " twice";
        for (const std::string_view symbol : row.metSymbols)
            EXPECT_TRUE(metSeen.insert(std::string(symbol)).second) << symbol << " twice";
    }
    // Equal sets mean that a documented code missing from the table fails, and so does an extra
    // code.
    EXPECT_EQ(wmoSeen, std::set<int>(std::begin(kWmoCodes), std::end(kWmoCodes)));
    EXPECT_EQ(metSeen, std::set<std::string>(std::begin(kMetSymbols), std::end(kMetSymbols)));
}

// Each case looks up one condition both ways, as a WMO code with a day flag and as the matching
// MET symbol with its variant.
TEST(WeatherConditionsTest, DayAndNightVariants)
{
    const struct
    {
        int wmo;
        const char* met; // with its variant
        bool day;
        int picture;
    } cases[] = {
        {0, "clearsky_day", true, 32},
        {0, "clearsky_night", false, 31},
        {1, "fair_day", true, 34},
        {1, "fair_night", false, 33},
        {2, "partlycloudy_day", true, 30},
        {2, "partlycloudy_night", false, 29},
        {80, "rainshowers_day", true, 40},
        {80, "rainshowers_night", false, 11},
        {85, "snowshowers_day", true, 42},
        {85, "snowshowers_night", false, 46},
        {3, "cloudy", true, 26},
        {3, "cloudy", false, 26},
        {45, "fog", false, 20},
        {95, "rainandthunder", true, 4},
    };
    // Codes without a variant, such as 3 and cloudy, give the same picture by day and by night, 26
    // in both cases.
    for (const auto& c : cases) {
        EXPECT_EQ(fromWmo(c.wmo, c.day).picture, c.picture) << c.wmo << (c.day ? " day" : " night");
        EXPECT_EQ(fromMetSymbol(QString::fromLatin1(c.met)).picture, c.picture) << c.met;
    }
    EXPECT_EQ(fromWmo(2, true).caption, "Partly cloudy");
    // Polar twilight is light enough for the day picture.
    EXPECT_EQ(fromMetSymbol("fair_polartwilight").picture, 34);
    // Thunder showers by night have their own picture, 45, apart from rain showers by night, 11.
    EXPECT_EQ(fromMetSymbol("rainshowersandthunder_night").picture, 45);
}

TEST(WeatherConditionsTest, UnknownCodesHaveNoPicture)
{
    // Codes outside the table, negatives and gaps such as 4 and 50 included, give kNoPicture
    // rather than a nearby picture.
    for (const int code : {-1, 4, 50, 100, 1000})
        EXPECT_EQ(fromWmo(code, true).picture, kNoPicture) << code;
    // Symbols match exactly. Case matters, at most one known variant is accepted, and an empty
    // base name or a non-ASCII name fails.
    for (const char* symbol : {"", "_day", "clearsky_dusk", "tornado", "CLEARSKY_DAY",
                               "clearsky_day_night", "clear\xc3\xa9sky"})
        EXPECT_EQ(fromMetSymbol(QString::fromUtf8(symbol)).picture, kNoPicture) << symbol;
    // An unknown code also has an empty caption.
    EXPECT_TRUE(fromWmo(4, true).caption.isEmpty());
}

} // namespace
