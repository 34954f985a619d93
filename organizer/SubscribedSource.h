#pragma once

#include "organizer/CalendarEvent.h"

#include <vector>

// The events of the subscribed calendars as the calendar views and the
// upcoming-events panel read them.
class SubscribedSource
{
public:
    virtual ~SubscribedSource() = default;
    // Every subscribed calendar's rows: negative IDs, subscription set, the
    // calendar's own colour as their label.
    virtual const std::vector<CalendarEvent>& subscribedRows() const = 0;
    // The name of the calendar an event's subscription names.
    virtual QString calendarName(int subscription) const = 0;
};
