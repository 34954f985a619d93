/*
 * Works out which days each calendar view lays out, moves the anchor date to a given day or one
 * page on or back, and turns a view button's tag into a new state. visibleDays reads mode and
 * date, except in the time-grid view, where the list of selected days is what it returns. paged
 * and applyViewAction build a changed copy and leave the state they were given as it was.
 */
#include "organizer/SchedulerViewState.h"

#include "organizer/CalendarLocale.h"

#include <algorithm>

QDate weekStart(const QDate& day)
{
    // The offset back to the week's first day, from 0 to 6. With Monday as 1 and Sunday as 7: if
    // the week starts on Sunday and day is a Wednesday, (3 - 7 + 7) % 7 = 3, so three days back.
    // Adding 7 keeps the left side from going negative before the modulo.
    return day.addDays(-((day.dayOfWeek() - int(CalendarLocale::firstDayOfWeek()) + 7) % 7));
}

QList<QDate> SchedulerViewState::visibleDays() const
{
    QList<QDate> days;
    const auto run = [&days](QDate first, int count) {
        for (int i = 0; i < count; ++i)
            days << first.addDays(i);
    };
    switch (mode) {
    case ViewMode::Day:
        run(date, 1);
        break;
    case ViewMode::WorkWeek: {
        // Only the locale's working days of the week holding date are kept, in week order. The
        // list can hold anything from none to all seven days.
        const QList<Qt::DayOfWeek> working = CalendarLocale::workingDays();
        for (int i = 0; i < 7; ++i) {
            const QDate day = weekStart(date).addDays(i);
            if (working.contains(Qt::DayOfWeek(day.dayOfWeek())))
                days << day;
        }
        break;
    }
    case ViewMode::Week:
        run(weekStart(date), 7);
        break;
    case ViewMode::Month:
        // Forty-two days from the week start of the month's first day. This includes the days of
        // the neighbouring months that fill the first and last weeks.
        run(weekStart(QDate(date.year(), date.month(), 1)), 42);
        break;
    case ViewMode::TimeGrid:
        // The selected days are used as stored, without sorting. The anchor date alone is used
        // when the list is empty.
        days = selectedDays.isEmpty() ? QList<QDate>{date} : selectedDays;
        break;
    case ViewMode::Year:
        // The whole year: 365 or 366 days.
        run(QDate(date.year(), 1, 1), QDate(date.year(), 1, 1).daysInYear());
        break;
    }
    return days;
}

void SchedulerViewState::goToDate(const QDate& day)
{
    // An invalid date leaves the state untouched.
    if (!day.isValid())
        return;
    date = day;
    // In the time grid, any multi-day selection is replaced by the single day.
    if (mode == ViewMode::TimeGrid)
        selectedDays = {day};
}

SchedulerViewState SchedulerViewState::paged(int direction) const
{
    SchedulerViewState next = *this;
    switch (mode) {
    case ViewMode::Day:
        next.date = date.addDays(direction);
        break;
    case ViewMode::WorkWeek:
    case ViewMode::Week:
        next.date = date.addDays(7 * direction);
        break;
    case ViewMode::Month:
        // QDate::addMonths clamps to the month's end, so 31 January paged on lands on the last day
        // of February.
        next.date = date.addMonths(direction);
        break;
    case ViewMode::TimeGrid:
        // Each selected day moves by the number of days selected. For example, the 10th, 11th and
        // 12th paged on become the 13th, 14th and 15th.
        for (QDate& day : next.selectedDays)
            day = day.addDays(direction * std::max<qsizetype>(1, selectedDays.size()));
        // The anchor follows the first shifted day, or moves one day when nothing is selected.
        next.date =
            next.selectedDays.isEmpty() ? date.addDays(direction) : next.selectedDays.first();
        break;
    case ViewMode::Year:
        next.date = date.addYears(direction);
        break;
    }
    return next;
}

SchedulerViewState applyViewAction(int tag, const SchedulerViewState& current,
                                   const QDateTime& selectionAnchor, const QDateTime& selectionEnd)
{
    SchedulerViewState next = current;
    const QDate day = std::min(selectionAnchor, selectionEnd).date();
    switch (tag) {
    case 0:
        next.mode = ViewMode::Day;
        next.date = day;
        break;
    case 1:
        next.mode = ViewMode::WorkWeek;
        next.date = day;
        break;
    case 2:
        next.mode = ViewMode::Week;
        next.date = day;
        break;
    case 3:
        next.mode = ViewMode::Month;
        next.date = day;
        break;
    case 4:
        next.mode = ViewMode::TimeGrid;
        next.date = day;
        next.selectedDays = {day};
        break;
    case 5:
        next.mode = ViewMode::Year;
        // The year view keeps the current date; an unknown tag returns the state unchanged.
        break;
    default:
        break;
    }
    return next;
}
