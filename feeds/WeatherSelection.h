#pragma once

#include "feeds/WeatherProvider.h"

#include <QString>

#include <mutex>

// What the weather panel shows now (service, place, scale), for the forecast
// page: written on the user-interface thread at every weather run, read by
// the results server's threads.
class WeatherSelection
{
public:
    struct Value
    {
        WeatherProvider provider = WeatherProvider::OpenMeteo;
        QString location; // CityID
        QString place;    // CityName
        QString units;    // WeatherUnits
    };

    void set(const Value& value)
    {
        const std::lock_guard lock(m_mutex);
        m_value = value;
    }
    Value get() const
    {
        const std::lock_guard lock(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    Value m_value;
};
