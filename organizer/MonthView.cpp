/*
 * Draws a month grid of the owner's visible days and turns clicks on it into selections, event
 * openings and new all-day events. layout() places each day's event lines and "+N" counts from a
 * single occurrences() query. paintEvent() draws from that layout, and the hit tests
 * occurrenceAt() and moreAt() recompute it, so they match what was drawn from the same state.
 * dayRect() maps an index into visibleDays() to a cell in six rows under the header, and dayAt()
 * reverses that mapping. Selection, current time, occurrences and actions all come from the
 * SchedulerControl owner.
 */
#include "organizer/MonthView.h"

#include "organizer/CalendarLocale.h"
#include "organizer/CalendarPalette.h"
#include "organizer/EventActions.h"
#include "organizer/SchedulerControl.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

MonthView::MonthView(SchedulerControl& owner, QWidget* parent) : CalendarView(owner, parent)
{
    setObjectName(QStringLiteral("MonthView"));
    setMinimumSize(300, 200);
    // Mouse tracking is needed so mouseMoveEvent runs without a pressed button and can switch the
    // cursor over a "+N".
    setMouseTracking(true);
}

// Index i sits in row i/7 and column i%7. For example, a height of 320 leaves a span of 300
// pixels, so row 1 runs from 70 to 120.
QRect MonthView::dayRect(int index) const
{
    const int row = index / 7;
    const int column = index % 7;
    const int left = width() * column / 7;
    const int right = width() * (column + 1) / 7;
    const int span = height() - kHeaderHeight;
    const int top = kHeaderHeight + span * row / 6;
    const int bottom = kHeaderHeight + span * (row + 1) / 6;
    return QRect(left, top, right - left, bottom - top);
}

std::optional<QDate> MonthView::dayAt(QPoint point) const
{
    const auto days = m_owner.viewState().visibleDays();
    for (int i = 0; i < days.size(); ++i)
        if (dayRect(i).contains(point))
            return days[i];
    return std::nullopt;
}

MonthView::Layout MonthView::layout() const
{
    Layout layout;
    const auto days = m_owner.viewState().visibleDays();
    if (days.isEmpty())
        return layout;
    // One query covers every visible day, from the first day's start for days.size() days.
    const QDateTime from = days.first().startOfDay();
    const std::vector<Occurrence> all = m_owner.occurrences(from, from.addDays(days.size()));
    const QFontMetrics metrics(font());
    for (int i = 0; i < days.size(); ++i) {
        const QRect box = dayRect(i);
        const QDateTime dayStart = days[i].startOfDay();
        const QDateTime dayEnd = days[i].addDays(1).startOfDay();
        int line = 0;
        int hidden = 0;
        // This is the room below the number line; for example, a 50-pixel cell gives (50 - 15 - 2)
        // / 15 = 2 lines.
        const int capacity = std::max(0, (box.height() - kLineHeight - 2) / kLineHeight);
        for (const Occurrence& occurrence : all) {
            // The overlap is tested per day, so an event spanning several days gets a line in each
            // of them.
            if (!overlapsRange(occurrence.start, occurrence.finish, dayStart, dayEnd))
                continue;
            // Lines are placed in the order occurrences() returned them. Once the cell is full,
            // the remaining events only add to the count.
            if (line >= capacity) {
                ++hidden;
                continue;
            }
            layout.lines.emplace_back(QRect(box.left() + 2,
                                            box.top() + kLineHeight + 1 + line * kLineHeight,
                                            box.width() - 4, kLineHeight - 1),
                                      occurrence);
            ++line;
        }
        // What does not fit is counted in the day's top line, left of its number.
        if (hidden > 0) {
            const QString text = QStringLiteral("+%1").arg(hidden);
            // The rect is only as wide as the text plus padding, so a click elsewhere on the
            // number line selects the day instead.
            layout.more.push_back({QRect(box.left() + 2, box.top() + 1,
                                         metrics.horizontalAdvance(text) + 8, kLineHeight - 1),
                                   days[i], hidden});
        }
    }
    return layout;
}

// Both accessors recompute the whole layout on each call.
std::vector<std::pair<QRect, Occurrence>> MonthView::lines() const
{
    return layout().lines;
}

std::vector<MonthView::MoreEvents> MonthView::moreEvents() const
{
    return layout().more;
}

std::optional<Occurrence> MonthView::occurrenceAt(QPoint point) const
{
    for (const auto& [rect, occurrence] : lines())
        if (rect.contains(point))
            return occurrence;
    return std::nullopt;
}

void MonthView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QLocale locale;
    const auto days = m_owner.viewState().visibleDays();
    const QDate today = m_owner.now().date();
    const int month = m_owner.viewState().date.month();
    painter.fillRect(QRect(0, 0, width(), kHeaderHeight), CalendarPalette::headerFill());
    painter.setPen(Qt::black);
    for (int column = 0; column < 7 && column < days.size(); ++column)
        painter.drawText(QRect(width() * column / 7, 0, width() / 7, kHeaderHeight),
                         Qt::AlignCenter,
                         locale.dayName(days[column].dayOfWeek(), QLocale::LongFormat));
    const QFontMetrics metrics(font());
    for (int i = 0; i < days.size(); ++i) {
        const QRect box = dayRect(i);
        const QDateTime dayStart(days[i], QTime(0, 0));
        // Days outside the viewed month are shaded first, so the selection fill painted after them
        // still shows.
        if (days[i].month() != month)
            painter.fillRect(box, CalendarPalette::offHoursFill());
        // The day is shaded when the selection overlaps any part of it.
        if (m_owner.selectionStart() < dayStart.addDays(1) && m_owner.selectionFinish() > dayStart)
            painter.fillRect(box, CalendarPalette::selectionFill());
        const QRect number(box.left() + 2, box.top() + 1, box.width() - 4, kLineHeight - 1);
        if (days[i] == today)
            painter.fillRect(number, CalendarPalette::todayFill());
        painter.setPen(days[i].month() == month ? Qt::black : Qt::gray);
        // The first cell and each 1st of a month also show the month name, so the change of month
        // is readable in the grid.
        const QString label = days[i].day() == 1 || i == 0
                                  ? locale.toString(days[i], QStringLiteral("d MMM"))
                                  : QString::number(days[i].day());
        painter.drawText(number, Qt::AlignRight | Qt::AlignVCenter, label);
        painter.setPen(CalendarPalette::gridLine());
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    // The layout is computed after the cells are drawn, so the event lines and counts are painted
    // on top of them.
    const Layout shown = layout();
    QFont bold = font();
    bold.setBold(true);
    for (const MoreEvents& more : shown.more) {
        painter.setFont(bold);
        painter.setPen(CalendarPalette::eventBorder());
        painter.drawText(more.rect, Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("+%1").arg(more.hidden));
    }
    painter.setFont(font());
    for (const auto& [rect, occurrence] : shown.lines) {
        const bool selected = m_owner.isSelected(occurrence);
        painter.setPen(selected ? Qt::black : CalendarPalette::eventBorder());
        painter.setBrush(CalendarPalette::eventFill(occurrence.event.labelColor));
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        QString text = occurrence.event.caption;
        // Timed events show their start time before the caption, and the whole text is elided to
        // the rect's width.
        if (!occurrence.event.allDay())
            text = CalendarLocale::timeText(occurrence.start.time()) + QLatin1Char(' ') + text;
        painter.setPen(Qt::black);
        painter.drawText(rect.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, rect.width() - 5));
    }
}

std::optional<QDate> MonthView::moreAt(QPoint point) const
{
    for (const MoreEvents& more : moreEvents())
        if (more.rect.contains(point))
            return more.day;
    return std::nullopt;
}

void MonthView::mouseMoveEvent(QMouseEvent* event)
{
    // The hand cursor and tooltip mark a "+N" as clickable.
    const bool onMore = moreAt(event->position().toPoint()).has_value();
    setCursor(onMore ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(onMore ? tr("Show all events of this day") : QString());
}

void MonthView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Only a left click opens the day; any other button on a "+N" falls through to the event and
    // day checks below.
    if (const auto day = moreAt(pos); day && event->button() == Qt::LeftButton) {
        m_owner.activateDay(*day);
        return;
    }
    if (const auto occurrence = occurrenceAt(pos)) {
        m_owner.selectOccurrence(&*occurrence);
        return;
    }
    // A click on a free place clears the event selection before it selects the day.
    m_owner.selectOccurrence(nullptr);
    if (const auto day = dayAt(pos)) {
        // Shift extends the selection over several days.
        const QDateTime start(*day, QTime(0, 0));
        // With Shift held, the range runs from the selection's anchor to the end of the clicked
        // day.
        if (event->modifiers() & Qt::ShiftModifier)
            m_owner.setSelection(m_owner.selectionAnchor(), start.addDays(1));
        else
            m_owner.setSelection(start, start.addDays(1));
    }
}

void MonthView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (const auto occurrence = occurrenceAt(pos)) {
        m_owner.actions().openOccurrence(*occurrence);
        return;
    }
    // Double-clicking a free place opens a new all-day event covering the whole day.
    if (const auto day = dayAt(pos))
        m_owner.actions().newEvent(QDateTime(*day, QTime(0, 0)),
                                   QDateTime(day->addDays(1), QTime(0, 0)), true);
}

void MonthView::contextMenuEvent(QContextMenuEvent* event)
{
    if (const auto occurrence = occurrenceAt(event->pos())) {
        m_owner.selectOccurrence(&*occurrence);
        m_owner.actions().showContextMenu(event->globalPos(), &*occurrence);
        return;
    }
    // A right click inside the current selection keeps it, so a multi-day range survives for the
    // menu; a right click elsewhere selects just that day.
    if (const auto day = dayAt(event->pos());
        day && !(QDateTime(*day, QTime(0, 0)) >= m_owner.selectionStart() &&
                 QDateTime(*day, QTime(0, 0)) < m_owner.selectionFinish()))
        m_owner.setSelection(QDateTime(*day, QTime(0, 0)), QDateTime(day->addDays(1), QTime(0, 0)));
    // With no event under the pointer, the menu is shown for the selection, with no occurrence.
    m_owner.actions().showContextMenu(event->globalPos(), nullptr);
}
