/*
 * Turns stored calendar rows into rows for the upcoming-events panel by finding each recurring
 * event's next occurrence that finishes at or after a given moment. It also merges such rows,
 * worked out in advance, into another source's answers. rowsFrom first files every change or
 * deletion row under its parent's id, so each series is walked together with its own exceptions,
 * and then it orders the results by finish. MergedUpcoming answers both queries by asking its
 * source first and then folding in its extra rows.
 */
#include "organizer/UpcomingOccurrences.h"

#include "organizer/Occurrences.h"

#include <QHash>

#include <algorithm>

namespace UpcomingOccurrences {

std::vector<UpcomingRow> rowsFrom(const std::vector<CalendarEvent>& rows, const QDateTime& near,
                                  Count count)
{
    // A nonzero parentId marks a row that belongs to a series; keying by it lets the series row
    // fetch its list by its own id below.
    QHash<qint64, std::vector<CalendarEvent>> exceptions;
    for (const CalendarEvent& row : rows)
        if (row.parentId != 0)
            exceptions[row.parentId].push_back(row);
    // Times are whole seconds: finishing after a second before near is
    // finishing at or after near.
    const QDateTime before = EventTime::toSeconds(near).addSecs(-1);
    std::vector<UpcomingRow> upcoming;
    for (const CalendarEvent& row : rows) {
        const bool series = row.type == EventType::Series;
        // With SeriesOnly, only series rows go on; changed occurrences still shape their series
        // through the exception lists.
        if (row.type == EventType::DeletedOccurrence || (!series && count == Count::SeriesOnly))
            continue;
        // value() on an id with no entry gives an empty list, so a series without changes is
        // walked plainly.
        if (const auto next = nextOccurrenceAfter(row, exceptions.value(row.id), before))
            upcoming.push_back({next->finish, row.caption, row.message});
    }
    // The stable sort keeps the input order among rows that finish at the same moment.
    std::stable_sort(
        upcoming.begin(), upcoming.end(),
        [](const UpcomingRow& a, const UpcomingRow& b) { return a.finish < b.finish; });
    return upcoming;
}

} // namespace UpcomingOccurrences

MergedUpcoming::MergedUpcoming(const UpcomingSource& source, std::vector<UpcomingRow> extra)
    : m_source(source), m_extra(std::move(extra))
{}

std::vector<UpcomingRow> MergedUpcoming::finishWindow(const QDateTime& near, const QDateTime& far,
                                                      int limit) const
{
    std::vector<UpcomingRow> rows = m_source.finishWindow(near, far, limit);
    for (const UpcomingRow& row : m_extra)
        if (row.finish >= near && row.finish <= far)
            rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const UpcomingRow& a, const UpcomingRow& b) {
        return a.finish < b.finish;
    });
    // A negative limit counts as zero and empties the result. The source has already cut its own
    // rows to limit, so cutting again after the merge keeps the earliest limit rows of both.
    if (rows.size() > std::size_t(std::max(0, limit)))
        rows.resize(std::size_t(std::max(0, limit)));
    return rows;
}

std::optional<QDateTime> MergedUpcoming::firstFinishFrom(const QDateTime& near) const
{
    std::optional<QDateTime> first = m_source.firstFinishFrom(near);
    // m_extra is ordered by finish, so the first match is its earliest row at or after near.
    const auto extra = std::find_if(m_extra.begin(), m_extra.end(),
                                    [&](const UpcomingRow& row) { return row.finish >= near; });
    // On a tie the source's value is kept.
    if (extra != m_extra.end() && (!first || extra->finish < *first))
        first = extra->finish;
    return first;
}
