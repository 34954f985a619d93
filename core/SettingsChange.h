#pragma once

// What a save of the settings took over, announced to the parts that follow
// the settings (the feeds, the organizer panel, the dock, the results pages).
// Each part re-arms its own work for the subjects it follows, whether or not
// a value differs: a save asks for fresh data at once. The new values are in
// the program-wide variables by then.
struct SettingsChange
{
    enum Subject : unsigned
    {
        Weather = 1u << 0,
        News = 1u << 1,
        Search = 1u << 2,
        Organizer = 1u << 3,
        System = 1u << 4,
        Docking = 1u << 5,
    };

    unsigned subjects = 0;

    bool concerns(Subject subject) const { return (subjects & subject) != 0; }
    // A save of the whole settings dialog.
    static SettingsChange everything()
    {
        return {Weather | News | Search | Organizer | System | Docking};
    }
};
