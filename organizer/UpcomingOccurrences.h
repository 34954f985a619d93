#pragma once

#include "organizer/CalendarEvent.h"
#include "organizer/UpcomingSource.h"

#include <vector>

// The upcoming-events panel counts a recurring event by its next occurrence
// that finishes at or after now, not by its first row, and counts the
// subscribed calendars' events too.
namespace UpcomingOccurrences {

enum class Count
{
    // The next occurrence of each series (the database answers for its
    // one-off rows itself).
    SeriesOnly,
    // That, and every single event and changed occurrence (a subscribed
    // calendar held in memory).
    Everything,
};

// The rows finishing at or after near, earliest first: the next kept
// occurrence of each series among rows (their changed and deleted
// occurrences, also among rows, are left out of it); deleted occurrences
// never count.
std::vector<UpcomingRow> rowsFrom(const std::vector<CalendarEvent>& rows, const QDateTime& near,
                                  Count count);

} // namespace UpcomingOccurrences

// The panel's rows: those of a source (the database's one-off events) with
// rows worked out in advance merged in.
class MergedUpcoming : public UpcomingSource
{
public:
    // source must outlive this object; extra must be ordered by finish.
    MergedUpcoming(const UpcomingSource& source, std::vector<UpcomingRow> extra);

    std::vector<UpcomingRow> finishWindow(const QDateTime& near, const QDateTime& far,
                                          int limit) const override;
    std::optional<QDateTime> firstFinishFrom(const QDateTime& near) const override;

private:
    const UpcomingSource& m_source;
    std::vector<UpcomingRow> m_extra;
};
