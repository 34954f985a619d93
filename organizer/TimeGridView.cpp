/*
 * Draws the visible days as stacked rows under a horizontally scrolling 24-hour scale, with each
 * day's occurrences as bars placed in lanes so overlapping ones stack. The scroll bar's value is
 * the only scroll state: xFor subtracts it to turn a time into a widget x, and timeAt reverses
 * that for clicks, so placement, hit testing and painting all read the same offset. bars()
 * rebuilds the bar rectangles from the owner's occurrences on every call, and painting and the
 * mouse handlers both go through it. Clicks select an occurrence or a half-hour slot on the owner;
 * double clicks and the context menu go to the owner's actions.
 */
#include "organizer/TimeGridView.h"

#include "organizer/CalendarLocale.h"
#include "organizer/CalendarPalette.h"
#include "organizer/DayColumnLayout.h"
#include "organizer/EventActions.h"
#include "organizer/SchedulerControl.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Size of the slot a click selects; at kHourWidth 64 one slot is 32 pixels wide.
constexpr int kSlotMinutes = 30;
}

TimeGridView::TimeGridView(SchedulerControl& owner, QWidget* parent) : CalendarView(owner, parent)
{
    setObjectName(QStringLiteral("TimeGridView"));
    // Parented to the view, so Qt deletes it with the widget; its geometry is set in
    // updateScrollRange, not here.
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    // The arrow keys move the selection, never the scroll bar.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // Every scroll change repaints, because all positions are derived from the bar's value at
    // paint time.
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setMinimumSize(300, 120);
}

void TimeGridView::refreshView()
{
    updateScrollRange();
    update();
}

void TimeGridView::updateScrollRange()
{
    // The bar runs along the bottom edge, right of the day labels. Its maximum is the full day's
    // width minus the visible part: at width 600 the visible part is 510, so values run from 0 to
    // 24*64-510 = 1026. A view wider than the whole day gets a range of 0 to 0.
    const int barHeight = m_scroll->sizeHint().height();
    m_scroll->setGeometry(kDayLabelWidth, height() - barHeight, width() - kDayLabelWidth,
                          barHeight);
    const int visible = width() - kDayLabelWidth;
    m_scroll->setPageStep(visible);
    // One arrow click on the bar moves half an hour.
    m_scroll->setSingleStep(kHourWidth / 2);
    m_scroll->setRange(0, std::max(0, 24 * kHourWidth - visible));
}

// Scrolls by the least amount that brings into view a half-hour slot starting at the moment's
// time. The range is refreshed first so a resize is taken into account. Example at scroll 0 and
// width 600: 14:30 gives left 90+928 = 1018 and right 1050, so the value rises by 450 and the slot
// ends at the right edge. Only the time of day is used.
void TimeGridView::ensureVisible(const QDateTime& moment)
{
    updateScrollRange();
    const int left = xFor(moment.time());
    const int right = left + kHourWidth / 2;
    if (left < kDayLabelWidth)
        m_scroll->setValue(m_scroll->value() - (kDayLabelWidth - left));
    else if (right > width())
        m_scroll->setValue(m_scroll->value() + (right - width()));
}

// Puts the hour's left edge at the start of the visible area; QScrollBar clamps the value to its
// range, so late hours stop at the end of the day.
void TimeGridView::scrollToHour(int hour)
{
    updateScrollRange();
    m_scroll->setValue(hour * kHourWidth);
}

// Rows share the space between the scale and the scroll bar evenly, up to 120 pixels each, and any
// leftover stays empty at the bottom. With height 400, a bar 16 high and 7 days, span is 348 and
// each row is 49 tall. The count is at least 1, so an empty day list does not divide by zero.
QRect TimeGridView::dayRow(int index) const
{
    const int count = std::max<int>(1, static_cast<int>(m_owner.viewState().visibleDays().size()));
    const int span = height() - kScaleHeight - m_scroll->sizeHint().height();
    // Rows no taller than needed for a few stacked bars.
    const int rowHeight = std::min(span / count, 120);
    return QRect(0, kScaleHeight + index * rowHeight, width(), rowHeight);
}

// Milliseconds are widened to 64 bits before multiplying, because a full day of milliseconds times
// 64 overflows int. Example: 06:00 at scroll 0 is 90 + 21600000*64/3600000 = 474.
int TimeGridView::xFor(const QTime& time) const
{
    return kDayLabelWidth - m_scroll->value() +
           static_cast<int>(qint64(time.msecsSinceStartOfDay()) * kHourWidth / 3600000);
}

// Points in the label column or outside every row give no time. Example at scroll 0: x 300 gives
// 210*60/64 = 196 minutes, floored to the slot as 180, which is 03:00 on that row's day. The clamp
// puts points past the end of the day into the 23:30 slot.
std::optional<QDateTime> TimeGridView::timeAt(QPoint point) const
{
    if (point.x() < kDayLabelWidth)
        return std::nullopt;
    const auto days = m_owner.viewState().visibleDays();
    for (int i = 0; i < days.size(); ++i)
        if (dayRow(i).contains(point)) {
            const int minutes =
                std::clamp((point.x() - kDayLabelWidth + m_scroll->value()) * 60 / kHourWidth, 0,
                           24 * 60 - 1) /
                kSlotMinutes * kSlotMinutes;
            return EventTime::wallClock(days[i], QTime(minutes / 60, minutes % 60));
        }
    return std::nullopt;
}

// For each shown day, the owner's occurrences between its midnights are clipped to that day, so an
// occurrence over several days becomes one bar per day. layoutLanes gives each clipped span a lane
// and a lane count, matched by index. The result pairs each rectangle with its occurrence, in day
// order and then in the owner's order.
std::vector<std::pair<QRect, Occurrence>> TimeGridView::bars() const
{
    std::vector<std::pair<QRect, Occurrence>> result;
    const auto days = m_owner.viewState().visibleDays();
    for (int i = 0; i < days.size(); ++i) {
        const QDateTime dayStart(days[i], QTime(0, 0));
        const QDateTime dayEnd = dayStart.addDays(1);
        std::vector<Occurrence> inDay = m_owner.occurrences(dayStart, dayEnd);
        std::vector<std::pair<QDateTime, QDateTime>> spans;
        for (const Occurrence& occurrence : inDay)
            spans.emplace_back(std::max(occurrence.start, dayStart),
                               std::min(occurrence.finish, dayEnd));
        const auto lanes = layoutLanes(spans);
        const QRect row = dayRow(i);
        for (std::size_t k = 0; k < inDay.size(); ++k) {
            const int left = xFor(spans[k].first.time());
            // A span clipped to dayEnd has the time 00:00, which xFor would place at the start of
            // the day, so the end is taken as midnight's x plus a full day.
            const int right = spans[k].second >= dayEnd ? xFor(QTime(0, 0)) + 24 * kHourWidth
                                                        : xFor(spans[k].second.time());
            // The row height, less 2 pixels top and bottom, is shared by the lanes: a 49-pixel row
            // with 3 lanes gives lanes 15 high and bars 14 high. Bars are at least a quarter hour
            // (16 pixels) wide, so zero-length occurrences can still be clicked.
            const int laneHeight = (row.height() - 4) / lanes[k].lanes;
            result.emplace_back(QRect(left, row.top() + 2 + lanes[k].lane * laneHeight,
                                      std::max(right - left, kHourWidth / 4), laneHeight - 1),
                                inDay[k]);
        }
    }
    return result;
}

// Bars scrolled left into the label column are hidden there by the clip in paintEvent, so points
// in that column never hit one. The first bar in bars() order that contains the point is returned.
std::optional<Occurrence> TimeGridView::occurrenceAt(QPoint point) const
{
    if (point.x() < kDayLabelWidth)
        return std::nullopt;
    for (const auto& [rect, occurrence] : bars())
        if (rect.contains(point))
            return occurrence;
    return std::nullopt;
}

// Scale, grid, selection and bars are clipped to the area right of the labels so they scroll
// beneath it; the day labels are drawn after restore so they cover anything scrolled left.
void TimeGridView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QLocale locale;
    const auto days = m_owner.viewState().visibleDays();
    painter.save();
    painter.setClipRect(QRect(kDayLabelWidth, 0, width() - kDayLabelWidth, height()));
    // The scale band is inside the clip too, so its fill and hour texts scroll with the grid.
    painter.fillRect(QRect(0, 0, width(), kScaleHeight), CalendarPalette::headerFill());
    for (int hour = 0; hour < 24; ++hour) {
        const int x = xFor(QTime(hour, 0));
        painter.setPen(Qt::black);
        painter.drawText(QRect(x + 3, 2, kHourWidth - 4, kScaleHeight / 2),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         CalendarLocale::timeText(QTime(hour, 0)));
        painter.setPen(Qt::darkGray);
        // Each hour shows its time in the upper half of the scale and a half-hour mark in the
        // lower half, with a solid line at the hour and a dotted line at the half hour.
        painter.drawText(
            QRect(x + kHourWidth / 2 + 2, kScaleHeight / 2, kHourWidth / 2, kScaleHeight / 2 - 2),
            Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("30"));
        painter.setPen(CalendarPalette::gridLine());
        painter.drawLine(x, 0, x, height());
        painter.setPen(QPen(CalendarPalette::gridLine(), 1, Qt::DotLine));
        painter.drawLine(x + kHourWidth / 2, kScaleHeight / 2, x + kHourWidth / 2, height());
    }
    for (int i = 0; i < days.size(); ++i) {
        const QRect row = dayRow(i);
        const QDateTime dayStart(days[i], QTime(0, 0));
        // The owner's selection is cut to each day, so a selection over several days shades part
        // of each row; a part reaching the next midnight ends at the end of the day, as in bars().
        const QDateTime selStart = std::max(m_owner.selectionStart(), dayStart);
        const QDateTime selEnd = std::min(m_owner.selectionFinish(), dayStart.addDays(1));
        if (selStart < selEnd) {
            const int x2 = selEnd >= dayStart.addDays(1) ? xFor(QTime(0, 0)) + 24 * kHourWidth
                                                         : xFor(selEnd.time());
            painter.fillRect(
                QRect(xFor(selStart.time()), row.top(), x2 - xFor(selStart.time()), row.height()),
                CalendarPalette::selectionFill());
        }
    }
    for (const auto& [rect, occurrence] : bars()) {
        painter.setPen(m_owner.isSelected(occurrence) ? Qt::black : CalendarPalette::eventBorder());
        painter.setBrush(CalendarPalette::eventFill(occurrence.event.labelColor));
        painter.drawRoundedRect(rect, 3, 3);
        painter.setPen(Qt::black);
        // The caption is elided to the bar width less 6 pixels of padding.
        painter.drawText(
            rect.adjusted(4, 1, -2, -1), Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(occurrence.event.caption, Qt::ElideRight, rect.width() - 6));
    }
    painter.restore();
    for (int i = 0; i < days.size(); ++i) {
        const QRect row = dayRow(i);
        painter.fillRect(QRect(0, row.top(), kDayLabelWidth, row.height()),
                         CalendarPalette::headerFill());
        painter.setPen(Qt::black);
        painter.drawText(QRect(4, row.top(), kDayLabelWidth - 8, row.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         locale.toString(days[i], QStringLiteral("dddd\nd MMMM yyyy")));
        painter.setPen(CalendarPalette::gridLine());
        painter.drawLine(0, row.bottom(), width(), row.bottom());
    }
}

void TimeGridView::resizeEvent(QResizeEvent* event)
{
    CalendarView::resizeEvent(event);
    // The bar's geometry and range depend on the widget size, so they are redone after the base
    // class has handled the resize.
    updateScrollRange();
}

void TimeGridView::wheelEvent(QWheelEvent* event)
{
    // The vertical wheel scrolls the time axis: one standard notch of 120 moves 60 pixels, just
    // under an hour, and turning the wheel away from the user moves toward earlier hours.
    m_scroll->setValue(m_scroll->value() - event->angleDelta().y() / 2);
    event->accept();
}

void TimeGridView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A click on a bar selects that occurrence and stops. Anywhere else the occurrence selection
    // is cleared, and a click inside a row selects the half-hour slot under it.
    if (const auto occurrence = occurrenceAt(pos)) {
        m_owner.selectOccurrence(&*occurrence);
        return;
    }
    m_owner.selectOccurrence(nullptr);
    if (const auto at = timeAt(pos))
        m_owner.setSelection(*at, at->addSecs(kSlotMinutes * 60));
}

void TimeGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (const auto occurrence = occurrenceAt(pos)) {
        m_owner.actions().openOccurrence(*occurrence);
        return;
    }
    // Qt delivers a press before the double click, so the selection used here is the slot that
    // press chose.
    if (timeAt(pos))
        m_owner.actions().newEventFromSelection();
}

void TimeGridView::contextMenuEvent(QContextMenuEvent* event)
{
    // The occurrence under the pointer is selected before the menu opens, so the menu's actions
    // apply to it; elsewhere the menu opens with no occurrence and the selection is left alone.
    if (const auto occurrence = occurrenceAt(event->pos())) {
        m_owner.selectOccurrence(&*occurrence);
        m_owner.actions().showContextMenu(event->globalPos(), &*occurrence);
        return;
    }
    m_owner.actions().showContextMenu(event->globalPos(), nullptr);
}
