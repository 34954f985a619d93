#pragma once

#include <QString>

#include <string_view>
#include <vector>

// The one table from the public providers' condition codes (WMO weather
// interpretation codes of Open-Meteo, symbol codes of MET Norway) to the 48
// pictures of Images/Weather, with a day and a night picture for each.
namespace WeatherConditions {

// The picture of a condition that has none of its own ("na.png").
constexpr int kNoPicture = -1;

struct Row
{
    const char* caption;
    std::vector<int> wmoCodes;
    // MET Norway's symbol codes without their _day, _night or _polartwilight.
    std::vector<std::string_view> metSymbols;
    int dayPicture;
    int nightPicture;
};
const std::vector<Row>& table();

struct Condition
{
    int picture = kNoPicture;
    QString caption; // empty when the code is unknown
};

// An unknown code gives kNoPicture and no caption.
Condition fromWmo(int code, bool isDay);
// "partlycloudy_night" and the like; a symbol without a suffix is the same
// by day and night. Polar twilight takes the day picture: there is light.
Condition fromMetSymbol(const QString& symbolCode);

} // namespace WeatherConditions
