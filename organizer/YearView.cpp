/*
 * Shows a whole year as twelve small month grids, four across and three down, with today, busy
 * days and the selected day marked. Painting and hit testing both place the grids through
 * monthRect, so a click is read against the grid drawn under it. A press selects one whole day in
 * the owner; a double click asks the owner to activate that day.
 */
#include "organizer/YearView.h"

#include "organizer/MiniMonth.h"
#include "organizer/SchedulerControl.h"

#include <QMouseEvent>
#include <QPainter>

YearView::YearView(SchedulerControl& owner, QWidget* parent) : CalendarView(owner, parent)
{
    setObjectName(QStringLiteral("YearView"));
    setMinimumSize(300, 200);
}

// Example: for month 6 in an 800 by 600 view, column and row are both 1, the cell spans 200 to 400
// across and 200 to 400 down, and the inset rect is (206, 204, 188, 192).
QRect YearView::monthRect(int month) const
{
    // Four columns of three months fit the window's usual shape best.
    const int column = (month - 1) % 4;
    const int row = (month - 1) / 4;
    const int left = width() * column / 4;
    const int right = width() * (column + 1) / 4;
    const int top = height() * row / 3;
    const int bottom = height() * (row + 1) / 3;
    return QRect(left + 6, top + 4, right - left - 12, bottom - top - 8);
}

void YearView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int year = m_owner.viewState().date.year();
    MiniMonth::Marks marks;
    marks.today = m_owner.now().date();
    const QDate first(year, 1, 1);
    // Busy days are worked out once for the whole year, from the first of January up to the start
    // of the next year, and not month by month.
    marks.busy =
        MiniMonth::busyDays(m_owner.occurrences(first.startOfDay(), first.addYears(1).startOfDay()),
                            first, first.addYears(1).addDays(-1));
    const QDate selected = m_owner.selectionStart().date();
    // Both ends of the shown range are set to the selection's start day, so exactly one day is
    // marked.
    marks.shownFrom = selected;
    marks.shownTo = selected;
    for (int month = 1; month <= 12; ++month)
        MiniMonth::paint(painter, monthRect(month), QDate(year, month, 1), marks);
}

std::optional<QDate> YearView::dayAt(QPoint point) const
{
    const int year = m_owner.viewState().date.year();
    // A hit whose date falls outside that grid's own month is passed over, so only a month's own
    // days answer.
    for (int month = 1; month <= 12; ++month)
        if (const auto day = MiniMonth::dateAt(monthRect(month), QDate(year, month, 1), point);
            day && day->month() == month)
            return day;
    return std::nullopt;
}

void YearView::mousePressEvent(QMouseEvent* event)
{
    // The selection runs from midnight of the day to midnight of the next, a whole day.
    if (const auto day = dayAt(event->position().toPoint()))
        m_owner.setSelection(QDateTime(*day, QTime(0, 0)), QDateTime(day->addDays(1), QTime(0, 0)));
}

void YearView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (const auto day = dayAt(event->position().toPoint()))
        m_owner.activateDay(*day);
}
