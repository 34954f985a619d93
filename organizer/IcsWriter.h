#pragma once

#include "organizer/IcsReader.h"

#include <QByteArray>
#include <QDateTime>

#include <vector>

// Writes the organizer's events as one RFC 5545 VCALENDAR: each single event
// or series with its UID, all-day events as dates, the rule of a series, its
// deleted occurrences as EXDATE and its changed ones as VEVENTs with a
// RECURRENCE-ID, and the reminder as a VALARM. Times are the local zone's
// wall clock with its TZID and VTIMEZONE (UTC where the local zone is UTC,
// floating where libical does not know it), so a series keeps its time of
// day across daylight-saving changes. What IcsReader reads back is what was
// written. User-interface thread (libical's built-in zones are shared).
namespace IcsWriter {

// stamp is the DTSTAMP of every VEVENT: when the file is made.
QByteArray write(const std::vector<IcsEvent>& events, const QDateTime& stamp);

} // namespace IcsWriter
