#include "feeds/WeatherConditions.h"

namespace WeatherConditions {

const std::vector<Row>& table()
{
    // Pictures: 3 severe thunderstorms, 4 thunderstorms, 8 freezing drizzle,
    // 9 drizzle, 10 freezing rain, 11/12 showers, 13 flurries, 14 light snow
    // showers (sun), 16 snow, 18 sleet, 20 fog, 26 cloudy, 27/28 mostly cloudy,
    // 29/30 partly cloudy, 31/32 clear, 33/34 fair, 37 isolated thunderstorms
    // (sun), 38 scattered thunderstorms (sun), 40 scattered showers (sun),
    // 41 heavy snow, 42 scattered snow showers (sun), 45 thundershowers (moon),
    // 46 snow showers (moon), 47 isolated thundershowers (moon). Night
    // pictures of showers without a moon of their own are the plain ones.
    static const std::vector<Row> rows = {
        {"Clear sky", {0}, {"clearsky"}, 32, 31},
        {"Mainly clear", {1}, {"fair"}, 34, 33},
        {"Partly cloudy", {2}, {"partlycloudy"}, 30, 29},
        {"Overcast", {3}, {"cloudy"}, 26, 26},
        {"Fog", {45, 48}, {"fog"}, 20, 20},
        {"Drizzle", {51, 53, 55}, {}, 9, 9},
        {"Freezing drizzle", {56, 57}, {}, 8, 8},
        {"Rain", {61, 63}, {"lightrain", "rain"}, 11, 11},
        {"Heavy rain", {65}, {"heavyrain"}, 12, 12},
        {"Freezing rain", {66, 67}, {}, 10, 10},
        {"Sleet",
         {},
         {"lightsleet", "sleet", "heavysleet", "lightsleetshowers", "sleetshowers",
          "heavysleetshowers"},
         18,
         18},
        {"Light snow", {71, 77}, {"lightsnow"}, 13, 13},
        {"Snow", {73}, {"snow"}, 16, 16},
        {"Heavy snow", {75}, {"heavysnow"}, 41, 41},
        {"Rain showers", {80, 81}, {"lightrainshowers", "rainshowers"}, 40, 11},
        {"Heavy rain showers", {82}, {"heavyrainshowers"}, 12, 12},
        {"Snow showers", {85}, {"lightsnowshowers", "snowshowers"}, 42, 46},
        {"Heavy snow showers", {86}, {"heavysnowshowers"}, 41, 46},
        // MET Norway spells two of its codes with a double "s".
        {"Light showers and thunder",
         {},
         {"lightrainshowersandthunder", "lightssleetshowersandthunder",
          "lightssnowshowersandthunder"},
         37,
         47},
        {"Showers and thunder",
         {},
         {"rainshowersandthunder", "sleetshowersandthunder", "snowshowersandthunder",
          "heavyrainshowersandthunder", "heavysleetshowersandthunder",
          "heavysnowshowersandthunder"},
         38,
         45},
        {"Thunderstorm",
         {95},
         {"lightrainandthunder", "rainandthunder", "lightsleetandthunder", "sleetandthunder",
          "lightsnowandthunder", "snowandthunder"},
         4,
         4},
        {"Thunderstorm with hail",
         {96, 99},
         {"heavyrainandthunder", "heavysleetandthunder", "heavysnowandthunder"},
         3,
         3},
    };
    return rows;
}

Condition fromWmo(int code, bool isDay)
{
    for (const Row& row : table()) {
        for (const int wmo : row.wmoCodes) {
            if (wmo == code)
                return {isDay ? row.dayPicture : row.nightPicture,
                        QString::fromLatin1(row.caption)};
        }
    }
    return {};
}

Condition fromMetSymbol(const QString& symbolCode)
{
    QString base = symbolCode;
    bool isDay = true;
    const qsizetype underscore = symbolCode.indexOf(QLatin1Char('_'));
    if (underscore >= 0) {
        base = symbolCode.left(underscore);
        const QStringView variant = QStringView(symbolCode).mid(underscore + 1);
        if (variant == QLatin1String("night"))
            isDay = false;
        else if (variant != QLatin1String("day") && variant != QLatin1String("polartwilight"))
            return {};
    }
    const QByteArray name = base.toLatin1();
    for (const Row& row : table()) {
        for (const std::string_view symbol : row.metSymbols) {
            if (symbol == std::string_view(name.constData(), static_cast<size_t>(name.size())))
                return {isDay ? row.dayPicture : row.nightPicture,
                        QString::fromLatin1(row.caption)};
        }
    }
    return {};
}

} // namespace WeatherConditions
