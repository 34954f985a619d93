/*
 * Lays out the column views and handles their input: one column per shown day, timed occurrences
 * placed by time in lanes, and occurrences lasting a day or more in a strip above the hours. Two
 * scroll bars hold the scroll state, one for the hours and one for the strip when its lanes
 * overflow; layOutStrip sizes the strip, and everything below it starts at bodyTop. items() turns
 * the owner's occurrences into rectangles, which both TimeViewPainter and hit testing read. A
 * press sets a drag mode that later moves and the release act on, and results reach the owner as
 * selections or calls to its actions.
 */
#include "organizer/TimeView.h"

#include "organizer/CalendarEvent.h"
#include "organizer/CalendarLocale.h"
#include "organizer/CalendarPalette.h"
#include "organizer/DayColumnLayout.h"
#include "organizer/EventActions.h"
#include "organizer/SchedulerControl.h"
#include "organizer/TimeViewPainter.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kAllDayRow = 18;
constexpr int kResizeGrip = 5;
constexpr int kDragSnapMinutes = 15;

// An occurrence from 09:00 to 09:00 the next day goes in the strip; one from 09:00 to 08:59 the
// next day stays timed.
bool isAllDayLike(const Occurrence& occurrence)
{
    return occurrence.event.allDay() || occurrence.start.secsTo(occurrence.finish) >= 24 * 3600;
}

// An event of the all-day strip, over the whole days it touches.
struct StripEvent
{
    // Points into the vector given to stripEvents, so it is valid only while that vector lives.
    const Occurrence* occurrence;
    QDateTime from;
    QDateTime to;
    int lane;
};

// Spans run from midnight of the first day to midnight after the occurrence's last day, so lanes
// are laid out over whole days, the way the strip draws them. strip and spans grow together, so
// lanes[i] belongs to strip[i].
std::vector<StripEvent> stripEvents(const std::vector<Occurrence>& shown)
{
    std::vector<StripEvent> strip;
    std::vector<std::pair<QDateTime, QDateTime>> spans;
    for (const Occurrence& occurrence : shown)
        if (isAllDayLike(occurrence)) {
            spans.emplace_back(occurrence.start.date().startOfDay(),
                               occurrence.lastDay().addDays(1).startOfDay());
            strip.push_back({&occurrence, spans.back().first, spans.back().second, 0});
        }
    const std::vector<LanePlacement> lanes = layoutLanes(spans);
    for (std::size_t i = 0; i < strip.size(); ++i)
        strip[i].lane = lanes[i].lane;
    return strip;
}

} // namespace

TimeView::TimeView(SchedulerControl& owner, QWidget* parent) : CalendarView(owner, parent)
{
    setObjectName(QStringLiteral("TimeView"));
    // Mouse tracking delivers moves with no button pressed, which mouseMoveEvent uses to show the
    // resize cursor over an event's lower edge.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("TimeViewScroll"));
    // The arrow keys move the selection, never the scroll bar.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    connect(m_scroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    m_allDayScroll = new QScrollBar(Qt::Vertical, this);
    m_allDayScroll->setObjectName(QStringLiteral("AllDayScroll"));
    m_allDayScroll->setFocusPolicy(Qt::NoFocus);
    // The strip's bar starts hidden; updateScrollRange shows it only when the lanes do not fit.
    m_allDayScroll->hide();
    connect(m_allDayScroll, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    setMinimumSize(300, 200);
}

void TimeView::refreshView()
{
    // Changed occurrences can change the lane count, so the strip is sized again before
    // repainting.
    layOutStrip();
    update();
}

void TimeView::layOutStrip()
{
    m_allDayLanes = measureAllDayLanes();
    // The strip grows with its lanes up to a third of the view, then scrolls.
    const int maxRows = std::max(3, (height() - kHeaderHeight) / 3 / kAllDayRow);
    // Example: height 600 allows (578/3)/18 = 10 rows. No lanes still take one row, 18+4 = 22
    // pixels; 12 lanes take 10 rows, 184 pixels, and the rest is reached by scrolling. maxRows is
    // at least 3, so the clamp's upper bound never falls below its lower bound of 1.
    m_allDayHeight = std::clamp(m_allDayLanes, 1, maxRows) * kAllDayRow + 4;
    updateScrollRange();
}

QRect TimeView::allDayStrip() const
{
    // Three pixels shorter than the strip height, so it ends above the border line drawn at
    // bodyTop - 1.
    return QRect(0, kHeaderHeight + 1, columnsRight(), allDayHeight() - 3);
}

QList<QDate> TimeView::days() const
{
    return m_owner.viewState().visibleDays();
}

int TimeView::columnsRight() const
{
    // The main scroll bar's width is always kept free, whether or not the strip's bar is shown.
    return width() - m_scroll->sizeHint().width();
}

QRect TimeView::dayColumn(int index) const
{
    // Each edge is computed from the running total, so remainders spread out instead of piling up:
    // with 700 pixels and 3 days the edges fall at 0, 233, 466 and 700 right of the ruler.
    // Neighbouring columns share an edge and leave no gap. The count is at least 1, so no days
    // does not divide by zero.
    const int count = std::max<int>(1, static_cast<int>(days().size()));
    const int span = columnsRight() - kRulerWidth;
    const int left = kRulerWidth + span * index / count;
    const int right = kRulerWidth + span * (index + 1) / count;
    return QRect(left, 0, right - left, height());
}

// Runs the same strip layout as items() over all shown days and returns the highest lane used plus
// one, or 0 when no days are shown or nothing goes in the strip.
int TimeView::measureAllDayLanes() const
{
    const QList<QDate> shown = days();
    if (shown.isEmpty())
        return 0;
    const std::vector<Occurrence> all =
        m_owner.occurrences(shown.first().startOfDay(), shown.last().addDays(1).startOfDay());
    int lanes = 0;
    for (const StripEvent& event : stripEvents(all))
        lanes = std::max(lanes, event.lane + 1);
    return lanes;
}

int TimeView::yFor(const QTime& time) const
{
    // Example: with bodyTop 44 and scroll 0, 07:30 is at 44 + 7.5*40 = 344; 64-bit math keeps
    // milliseconds times 40 from overflowing.
    return bodyTop() - m_scroll->value() +
           static_cast<int>(qint64(time.msecsSinceStartOfDay()) * kHourHeight / 3600000);
}

void TimeView::updateScrollRange()
{
    // The hour bar runs beside the columns from bodyTop down, with a range of the full day's 960
    // pixels less the visible height. The strip bar sits beside the strip and is shown only when
    // the content is taller than the strip: 12 lanes give content 220 against a strip of 184, so a
    // range of 0 to 36.
    const int visible = std::max(0, height() - bodyTop());
    m_scroll->setGeometry(columnsRight(), bodyTop(), m_scroll->sizeHint().width(), visible);
    m_scroll->setPageStep(visible);
    m_scroll->setSingleStep(kHourHeight / 2);
    m_scroll->setRange(0, std::max(0, 24 * kHourHeight - visible));

    const int stripContent = m_allDayLanes * kAllDayRow + 4;
    m_allDayScroll->setGeometry(columnsRight(), kHeaderHeight, m_scroll->sizeHint().width(),
                                allDayHeight());
    m_allDayScroll->setPageStep(allDayHeight());
    m_allDayScroll->setSingleStep(kAllDayRow);
    m_allDayScroll->setRange(0, std::max(0, stripContent - allDayHeight()));
    m_allDayScroll->setVisible(stripContent > allDayHeight());
}

// Scrolls by the least amount that brings the half hour from the moment's time into view. Example:
// bodyTop 44, height 400, scroll 0, 10:00 is at 444 with its bottom at 464, so the value rises by
// 64.
void TimeView::ensureVisible(const QDateTime& moment)
{
    updateScrollRange();
    const int top = yFor(moment.time());
    const int bottom = top + kHourHeight / 2;
    if (top < bodyTop())
        m_scroll->setValue(m_scroll->value() - (bodyTop() - top));
    else if (bottom > height())
        m_scroll->setValue(m_scroll->value() + (bottom - height()));
}

// QScrollBar clamps the value to its range, so late hours only scroll as far as the end of the
// day.
void TimeView::scrollToHour(int hour)
{
    updateScrollRange();
    m_scroll->setValue(hour * kHourHeight);
}

// QRect::right() is left + width - 1, so right()+1 is the exclusive edge; because columns share
// edges, each x in the column area maps to one day.
std::optional<QDate> TimeView::dayAt(int x) const
{
    const QList<QDate> shown = days();
    for (int i = 0; i < shown.size(); ++i)
        if (dayColumn(i).left() <= x && x < dayColumn(i).right() + 1)
            return shown[i];
    return std::nullopt;
}

// Example: a point 500 pixels below bodyTop at scroll 0 gives 500*60/40 = 750 minutes, already on
// a slot, so 12:30. Points past 24:00 fall into the 23:30 slot, and points above bodyTop or
// outside the columns give none.
std::optional<QDateTime> TimeView::timeAt(QPoint point) const
{
    const auto day = dayAt(point.x());
    if (!day || point.y() < bodyTop())
        return std::nullopt;
    const int offset = point.y() - bodyTop() + m_scroll->value();
    const int minutes =
        std::clamp(offset * 60 / kHourHeight, 0, 24 * 60 - 1) / kSlotMinutes * kSlotMinutes;
    // A slot in the hour a daylight-saving change skips starts after it.
    return EventTime::wallClock(*day, QTime(minutes / 60, minutes % 60));
}

// Strip items come first and timed items after; painting draws them in this order, and itemAt
// searches it backwards. A strip item reaches from the first to the last shown day it touches, so
// an event starting before the shown range is cut at the first column.
std::vector<TimeView::Item> TimeView::items() const
{
    std::vector<Item> result;
    const QList<QDate> shown = days();
    if (shown.isEmpty())
        return result;
    const QDateTime from(shown.first(), QTime(0, 0));
    const QDateTime to(shown.last().addDays(1), QTime(0, 0));
    const std::vector<Occurrence> all = m_owner.occurrences(from, to);

    // All-day strip: lanes across the shown days, scrolled when they are many.
    for (const StripEvent& event : stripEvents(all)) {
        int first = -1;
        int last = -1;
        for (int d = 0; d < shown.size(); ++d) {
            const QDateTime dayStart = shown[d].startOfDay();
            if (event.from < shown[d].addDays(1).startOfDay() && event.to > dayStart) {
                if (first < 0)
                    first = d;
                last = d;
            }
        }
        // Skipped when its whole days touch none of the shown days.
        if (first < 0)
            continue;
        // The strip scroll value shifts every strip item up, so scrolled-off lanes lie above the
        // strip and are clipped when painted.
        const QRect rect(dayColumn(first).left() + 2,
                         kHeaderHeight + 2 + event.lane * kAllDayRow - m_allDayScroll->value(),
                         dayColumn(last).right() - dayColumn(first).left() - 3, kAllDayRow - 2);
        result.push_back({*event.occurrence, rect, true});
    }

    // Timed events, per day column.
    for (int d = 0; d < shown.size(); ++d) {
        const QDateTime dayStart(shown[d], QTime(0, 0));
        const QDateTime dayEnd = dayStart.addDays(1);
        std::vector<const Occurrence*> inDay;
        std::vector<std::pair<QDateTime, QDateTime>> spans;
        for (const Occurrence& occurrence : all) {
            if (isAllDayLike(occurrence))
                continue;
            // Kept if it starts before the day ends and either ends after the day starts or starts
            // within the day; the second test lets in a zero-length occurrence at the day's
            // midnight.
            if (occurrence.start < dayEnd &&
                (occurrence.finish > dayStart || occurrence.start >= dayStart)) {
                inDay.push_back(&occurrence);
                spans.emplace_back(std::max(occurrence.start, dayStart),
                                   std::min(occurrence.finish, dayEnd));
            }
        }
        const std::vector<LanePlacement> lanes = layoutLanes(spans);
        const QRect column = dayColumn(d);
        for (std::size_t i = 0; i < inDay.size(); ++i) {
            const int upper = yFor(spans[i].first.time());
            // A span clipped to the next midnight would get 00:00's y, so its end is the day's top
            // plus 24 hours.
            const int bottom = spans[i].second >= dayEnd ? yFor(QTime(0, 0)) + 24 * kHourHeight
                                                         : yFor(spans[i].second.time());
            // The column width less a 6-pixel margin is split among the lanes: a 233-wide column
            // with 3 lanes gives lanes 75 wide. Items are at least 10 pixels tall, so short
            // occurrences can still be clicked.
            const int laneWidth = (column.width() - 6) / lanes[i].lanes;
            const QRect rect(column.left() + 2 + lanes[i].lane * laneWidth, upper, laneWidth - 1,
                             std::max(bottom - upper, kHourHeight / 4) - 1);
            result.push_back({*inDay[i], rect, false});
        }
    }
    return result;
}

std::optional<TimeView::Item> TimeView::itemAt(QPoint point) const
{
    const std::vector<Item> shown = items();
    // Later items are drawn on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        // Timed items scrolled above bodyTop and strip items scrolled out of the strip are hidden
        // by clipping when painted, so points there cannot hit them.
        if (!it->allDay && point.y() < bodyTop())
            continue;
        if (it->allDay && !allDayStrip().contains(point))
            continue;
        if (it->rect.contains(point))
            return *it;
    }
    return std::nullopt;
}

void TimeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A new TimeViewPainter is made for each paint, so it reads the current days and strip height
    // through this view's public geometry.
    TimeViewPainter(*this, m_owner).paint(painter);
}

void TimeView::resizeEvent(QResizeEvent* event)
{
    CalendarView::resizeEvent(event);
    // The strip's row limit depends on the height, so the strip is laid out again after a resize.
    layOutStrip();
}

void TimeView::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls the strip only when the pointer is over it and its bar is shown, otherwise
    // the hours. One notch of 120 moves 40 pixels, one hour.
    QScrollBar* scroll =
        allDayStrip().contains(event->position().toPoint()) && m_allDayScroll->isVisible()
            ? m_allDayScroll
            : m_scroll;
    scroll->setValue(scroll->value() - event->angleDelta().y() / 3);
    event->accept();
}

void TimeView::mousePressEvent(QMouseEvent* event)
{
    // Each press resets the press point and moved flag; only the left button goes on to select or
    // start a drag.
    setFocus();
    m_pressPos = event->position().toPoint();
    m_dragMoved = false;
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto item = itemAt(m_pressPos)) {
        m_owner.selectOccurrence(&item->occurrence);
        // The occurrence is copied, so it outlives the items vector; every move is computed from
        // this copy and its original times.
        m_dragged = item->occurrence;
        m_dragStart = item->occurrence.start;
        m_dragFinish = item->occurrence.finish;
        // The grip is the last 5 pixels above a timed item's bottom edge; strip items can only be
        // moved.
        const bool nearBottom =
            !item->allDay && m_pressPos.y() >= item->rect.bottom() - kResizeGrip;
        // A subscribed calendar's event stays where its publisher put it.
        m_drag = item->occurrence.event.readOnly() ? Drag::None
                 : nearBottom                      ? Drag::Resize
                                                   : Drag::Move;
        return;
    }
    m_owner.selectOccurrence(nullptr);
    if (const auto at = timeAt(m_pressPos)) {
        m_drag = Drag::Select;
        m_owner.setSelection(*at, at->addSecs(kSlotMinutes * 60));
    } else if (const auto day = dayAt(m_pressPos.x()); day && m_pressPos.y() >= kHeaderHeight) {
        m_drag = Drag::None;
        m_owner.setSelection(QDateTime(*day, QTime(0, 0)), QDateTime(day->addDays(1), QTime(0, 0)));
    }
}

void TimeView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        const auto item = itemAt(pos);
        // With no drag in progress, only the cursor changes: a resize arrow over a timed item's
        // grip, the normal arrow elsewhere.
        setCursor(item && !item->allDay && pos.y() >= item->rect.bottom() - kResizeGrip
                      ? Qt::SizeVerCursor
                      : Qt::ArrowCursor);
        return;
    }
    // The pointer must travel 4 pixels (Manhattan length) before a drag begins; after that, every
    // small move counts.
    if ((pos - m_pressPos).manhattanLength() < 4 && !m_dragMoved)
        return;
    m_dragMoved = true;
    if (m_drag == Drag::Select) {
        // Points above the hours are read at bodyTop, so dragging upward selects up to the first
        // visible slot.
        if (const auto at = timeAt(QPoint(pos.x(), std::max(pos.y(), bodyTop())))) {
            const auto anchor = timeAt(m_pressPos);
            if (anchor) {
                // Backwards selections keep their anchor at the end of the slot.
                if (*at >= *anchor)
                    m_owner.setSelection(*anchor, at->addSecs(kSlotMinutes * 60));
                else
                    m_owner.setSelection(anchor->addSecs(kSlotMinutes * 60), *at);
            }
        }
        return;
    }
    if (!m_dragged)
        return;
    // Vertical movement becomes minutes snapped toward zero to 15: 25 pixels down give 25*60/40 =
    // 37, snapped to 30; 25 pixels up give -30.
    const qint64 minutes =
        qint64(pos.y() - m_pressPos.y()) * 60 / kHourHeight / kDragSnapMinutes * kDragSnapMinutes;
    if (m_drag == Drag::Resize) {
        // Resizing keeps the start and lets the finish go no earlier than 15 minutes after it.
        m_dragFinish = std::max(m_dragged->finish.addSecs(minutes * 60),
                                m_dragged->start.addSecs(kDragSnapMinutes * 60));
        m_dragStart = m_dragged->start;
    } else {
        // A move adds the whole days between the pressed and current columns plus the snapped
        // minutes; all-day events move by days only. Both ends shift by the same amount, so the
        // length stays the same.
        const auto fromDay = dayAt(m_pressPos.x());
        const auto toDay = dayAt(pos.x());
        const qint64 days = fromDay && toDay ? fromDay->daysTo(*toDay) : 0;
        const qint64 moveMinutes = m_dragged->event.allDay() ? 0 : minutes;
        m_dragStart = m_dragged->start.addDays(days).addSecs(moveMinutes * 60);
        m_dragFinish = m_dragged->finish.addDays(days).addSecs(moveMinutes * 60);
    }
    // Shown as the selection while dragging; stored on release.
    m_owner.setSelection(m_dragStart, m_dragFinish);
}

void TimeView::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag mode is cleared on every release, whatever the button.
    const Drag drag = std::exchange(m_drag, Drag::None);
    if (event->button() != Qt::LeftButton)
        return;
    // Only a left-button move or resize that passed the threshold and changed a time goes to the
    // owner's reschedule action; a plain click on an event changes nothing. m_dragged is cleared
    // before that call, so the local copy is what it receives.
    if ((drag == Drag::Move || drag == Drag::Resize) && m_dragMoved && m_dragged &&
        (m_dragStart != m_dragged->start || m_dragFinish != m_dragged->finish)) {
        const Occurrence dragged = *m_dragged;
        m_dragged.reset();
        m_owner.actions().reschedule(dragged, m_dragStart, m_dragFinish);
        return;
    }
    m_dragged.reset();
}

void TimeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // A double click ends any drag begun by its press.
    m_drag = Drag::None;
    if (const auto item = itemAt(pos)) {
        const Occurrence occurrence = item->occurrence;
        m_owner.actions().openOccurrence(occurrence);
        return;
    }
    if (const auto at = timeAt(pos)) {
        // A double click inside the current selection, such as a range just dragged, creates an
        // event over that selection; elsewhere it creates a 30-minute event at the slot. In the
        // strip it creates a whole-day event for that day.
        if (*at >= m_owner.selectionStart() && *at < m_owner.selectionFinish())
            m_owner.actions().newEventFromSelection();
        else
            m_owner.actions().newEvent(*at, at->addSecs(kSlotMinutes * 60), false);
    } else if (const auto day = dayAt(pos.x()); day && pos.y() >= kHeaderHeight) {
        m_owner.actions().newEvent(QDateTime(*day, QTime(0, 0)),
                                   QDateTime(day->addDays(1), QTime(0, 0)), true);
    }
}

void TimeView::contextMenuEvent(QContextMenuEvent* event)
{
    const auto item = itemAt(event->pos());
    if (item) {
        const Occurrence occurrence = item->occurrence;
        m_owner.selectOccurrence(&occurrence);
        m_owner.actions().showContextMenu(event->globalPos(), &occurrence);
        return;
    }
    // A right click in free time keeps a selection that contains it, so the menu can act on a
    // dragged range; otherwise the slot under the pointer becomes the selection.
    if (const auto at = timeAt(event->pos());
        at && !(*at >= m_owner.selectionStart() && *at < m_owner.selectionFinish()))
        m_owner.setSelection(*at, at->addSecs(kSlotMinutes * 60));
    m_owner.actions().showContextMenu(event->globalPos(), nullptr);
}
