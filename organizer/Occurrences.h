#pragma once

#include "organizer/CalendarEvent.h"

#include <QHash>

#include <optional>
#include <vector>

// One event as the calendar shows it: a single event, or one occurrence of a
// series (generated from the series row, or its own changed row).
struct Occurrence
{
    CalendarEvent event;
    // The occurrence's index in its series; -1 for a single event.
    int index = -1;
    QDateTime start;
    QDateTime finish;
    // The start the series gives this occurrence, which keys its changed or
    // deleted row; invalid for a single event.
    QDateTime originalStart;

    bool inSeries() const { return index >= 0; }
    // The series row's ID for an occurrence, the row's own ID otherwise.
    qint64 seriesId() const;
    // The last day it shows on: an event ending at midnight ends the day before.
    QDate lastDay() const;
};

// Whether an event from start to finish shows within [from, to); a
// zero-length event at from does.
bool overlapsRange(const QDateTime& start, const QDateTime& finish, const QDateTime& from,
                   const QDateTime& to);

// The occurrences overlapping [from, to) of the given rows, earliest first.
// Deleted and changed occurrences replace what their series would yield.
std::vector<Occurrence> occurrencesBetween(const std::vector<CalendarEvent>& rows,
                                           const QDateTime& from, const QDateTime& to);

// The first occurrence of a series (or the event itself) that finishes after
// moment; nothing when the series has ended.
std::optional<Occurrence> nextOccurrenceAfter(const CalendarEvent& event,
                                              const std::vector<CalendarEvent>& exceptions,
                                              const QDateTime& moment);
// The first occurrence of a series that starts after moment and has no
// changed or deleted row of its own.
std::optional<Occurrence> occurrenceStartingAfter(const CalendarEvent& series,
                                                  const std::vector<CalendarEvent>& exceptions,
                                                  const QDateTime& moment);

// The start a series gives its occurrence number index (from 0).
std::optional<QDateTime> occurrenceStartAt(const CalendarEvent& series, int index);
// The numbers of a series' occurrences starting at the given moments, by
// seconds since the epoch; moments that are no occurrence are left out.
// Expands the series only as far as the latest moment.
QHash<qint64, int> occurrenceIndexes(const CalendarEvent& series,
                                     const std::vector<QDateTime>& starts);
