/*
 * Copies the settings variables between LFGlobals and a SettingsValues value, field by field in
 * both directions, and looks up NewsLocation from the news language on the way in.
 */
#include "core/LFGlobals.h"

#include "core/NewsLocationsTable.h"

void LFGlobals::assignSettings(const SettingsValues& values)
{
    CityID = values.CityID;
    CityName = values.CityName;
    WeatherUnits = values.WeatherUnits;
    WeatherInterval = values.WeatherInterval;
    Provider = values.Provider;
    TimeZone = values.TimeZone;
    DefLanguage = values.DefLanguage;
    // A language missing from the table leaves NewsLocation as it was before.
    if (const auto location = NewsLocationsTable::locationOf(DefLanguage))
        NewsLocation = *location;
    NewsUpdateInterval = values.NewsUpdateInterval;
    PagesPer = values.PagesPer;
    RunWhithWindows = values.RunWhithWindows;
    IndexPrio = values.IndexPrio;
    IsAppBar = values.IsAppBar;
    PrevPeriod = values.PrevPeriod;
    ReminderEnable = values.ReminderEnable;
}

SettingsValues LFGlobals::settings() const
{
    // SettingsValues members with no counterpart here, such as CurrNode or ClockShowing, come out
    // at their defaults.
    SettingsValues values;
    values.CityID = CityID;
    values.CityName = CityName;
    values.WeatherUnits = WeatherUnits;
    values.WeatherInterval = WeatherInterval;
    values.Provider = Provider;
    values.TimeZone = TimeZone;
    values.DefLanguage = DefLanguage;
    values.NewsUpdateInterval = NewsUpdateInterval;
    values.PagesPer = PagesPer;
    values.RunWhithWindows = RunWhithWindows;
    values.IndexPrio = IndexPrio;
    values.IsAppBar = IsAppBar;
    values.PrevPeriod = PrevPeriod;
    values.ReminderEnable = ReminderEnable;
    return values;
}
