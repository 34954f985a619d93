/*
 * Draws a month as a grid of eight rows and seven columns, and maps points back to dates. paint()
 * and dateAt() both place cells through cell() and start the grid at weekStart() of the month's
 * first day, so a hit test lands on the date that was drawn there. busyDays() builds the set that
 * paint() shows in bold through Marks.
 */
#include "organizer/MiniMonth.h"

#include "organizer/CalendarPalette.h"
#include "organizer/SchedulerViewState.h"

#include <QLocale>
#include <QPainter>

namespace MiniMonth {

namespace {

// Title, weekday initials, six weeks.
constexpr int kRows = 8;

// Edges come from integer division of the whole width and height, so neighbouring cells share
// edges and no pixels are left over. For example, a width of 100 gives columns 0–14, 14–28 and
// 28–42.
QRect cell(const QRect& area, int row, int column)
{
    const int left = area.left() + area.width() * column / 7;
    const int right = area.left() + area.width() * (column + 1) / 7;
    const int top = area.top() + area.height() * row / kRows;
    const int bottom = area.top() + area.height() * (row + 1) / kRows;
    return QRect(left, top, right - left, bottom - top);
}

} // namespace

void paint(QPainter& painter, const QRect& area, const QDate& month, const Marks& marks)
{
    const QDate first(month.year(), month.month(), 1);
    const QDate gridStart = weekStart(first);
    const QLocale locale;
    // The painter state is saved so the caller's font and pen come back after the bold and grey
    // settings below.
    painter.save();
    const QRect title(area.left(), area.top(), area.width(), area.height() / kRows);
    painter.fillRect(title, CalendarPalette::headerFill());
    QFont bold = painter.font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    painter.drawText(title, Qt::AlignCenter, locale.toString(first, QStringLiteral("MMMM yyyy")));
    QFont normal = bold;
    normal.setBold(false);
    painter.setFont(normal);
    painter.setPen(Qt::darkGray);
    // The initials come from the grid's own first week, so they follow whatever weekday weekStart
    // begins with.
    for (int column = 0; column < 7; ++column)
        painter.drawText(
            cell(area, 1, column), Qt::AlignCenter,
            locale.dayName(gridStart.addDays(column).dayOfWeek(), QLocale::ShortFormat).left(2));
    painter.setPen(CalendarPalette::gridLine());
    painter.drawLine(area.left() + 2, cell(area, 2, 0).top(), area.right() - 2,
                     cell(area, 2, 0).top());
    for (int week = 0; week < 6; ++week) {
        for (int column = 0; column < 7; ++column) {
            const QDate day = gridStart.addDays(week * 7 + column);
            const QRect box = cell(area, week + 2, column);
            // An invalid shownFrom means no range is shown, so nothing is shaded.
            if (marks.shownFrom.isValid() && day >= marks.shownFrom && day <= marks.shownTo)
                painter.fillRect(box, CalendarPalette::selectionFill());
            if (day == marks.today) {
                painter.setPen(QColor(0xd9, 0x53, 0x4f));
                painter.drawRect(box.adjusted(1, 0, -2, -1));
            }
            painter.setFont(marks.busy.contains(day) ? bold : normal);
            // Days of the neighbouring months in the first and last rows are drawn grey.
            painter.setPen(day.month() == first.month() ? Qt::black : Qt::gray);
            painter.drawText(box, Qt::AlignCenter, QString::number(day.day()));
        }
    }
    painter.restore();
}

QSet<QDate> busyDays(const std::vector<Occurrence>& occurrences, const QDate& first,
                     const QDate& last)
{
    QSet<QDate> busy;
    // Each occurrence is clipped to first..last, and one that ends before first or starts after
    // last yields no days. For example, an occurrence from the day before first to the day after
    // first adds first and the next day. The set absorbs days covered by several occurrences.
    for (const Occurrence& occurrence : occurrences)
        for (QDate day = std::max(occurrence.start.date(), first);
             day.isValid() && day <= std::min(occurrence.lastDay(), last); day = day.addDays(1))
            busy.insert(day);
    return busy;
}

std::optional<QDate> dateAt(const QRect& area, const QDate& month, QPoint point)
{
    if (!area.contains(point))
        return std::nullopt;
    const QDate gridStart = weekStart(QDate(month.year(), month.month(), 1));
    // Points in the title and weekday rows lie inside area but match no cell below, so they also
    // give no date.
    for (int week = 0; week < 6; ++week)
        for (int column = 0; column < 7; ++column)
            if (cell(area, week + 2, column).contains(point))
                return gridStart.addDays(week * 7 + column);
    return std::nullopt;
}

} // namespace MiniMonth
