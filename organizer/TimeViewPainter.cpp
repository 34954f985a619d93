/*
 * Paints a TimeView in three passes: the scrolled hour grid with its ruler, today's tint, the
 * selection and the current-time line; then the band of day names and the all-day strip; then each
 * item from the view's items(). All placement comes from the view's public geometry, so what is
 * drawn lines up with the view's hit testing. The shown days and bodyTop are copied once when the
 * painter is made, so every pass of one paint uses the same values. The order of passes decides
 * what covers what, with items on top.
 */
#include "organizer/TimeViewPainter.h"

#include "organizer/CalendarEvent.h"
#include "organizer/CalendarLocale.h"
#include "organizer/CalendarPalette.h"
#include "organizer/SchedulerControl.h"
#include "organizer/TimeView.h"

#include <QLocale>
#include <QPainter>

namespace {
constexpr int kRulerWidth = TimeView::kRulerWidth;
constexpr int kHeaderHeight = TimeView::kHeaderHeight;
constexpr int kHourHeight = TimeView::kHourHeight;
} // namespace

// Holds references to the view and scheduler, so it is made and used within a single paint.
TimeViewPainter::TimeViewPainter(const TimeView& view, const SchedulerControl& scheduler)
    : m_view(view), m_scheduler(scheduler), m_shown(view.days()), m_top(view.bodyTop())
{}

void TimeViewPainter::paint(QPainter& painter) const
{
    painter.fillRect(m_view.rect(), Qt::white);
    paintTimeArea(painter);
    paintHeader(painter);
    // Items are painted last, so they lie over the grid, tint and selection.
    paintEvents(painter);
}

void TimeViewPainter::paintTimeArea(QPainter& painter) const
{
    const QList<QDate>& shown = m_shown;
    const QDate today = m_scheduler.now().date();
    const QLocale locale;
    const int top = m_top;
    // Hours: work time white, the rest shaded; half-hour lines lighter.
    painter.save();
    // Clipped below bodyTop, so hours scrolled upward do not paint over the header and strip.
    painter.setClipRect(QRect(0, top, m_view.width(), m_view.height() - top));
    for (int hour = 0; hour < 24; ++hour) {
        const int y = m_view.yFor(QTime(hour, 0));
        // Hours 8 through 16 get the work-hours fill, so work time runs from 08:00 to 17:00.
        const QColor fill = hour >= 8 && hour < 17 ? CalendarPalette::workHoursFill()
                                                   : CalendarPalette::offHoursFill();
        painter.fillRect(QRect(kRulerWidth, y, m_view.columnsRight() - kRulerWidth, kHourHeight),
                         fill);
        painter.setPen(CalendarPalette::gridLine());
        painter.drawLine(kRulerWidth, y, m_view.columnsRight(), y);
        painter.setPen(QPen(CalendarPalette::gridLine(), 1, Qt::DotLine));
        painter.drawLine(kRulerWidth, y + kHourHeight / 2, m_view.columnsRight(),
                         y + kHourHeight / 2);
        // Ruler: the hour large, the minutes small beside it.
        painter.setPen(QColor(0x55, 0x5d, 0x6b));
        QFont big = m_view.font();
        // The hour is drawn at 1.5 times the view's font, and the font is set back before the
        // small labels beside it.
        big.setPointSizeF(m_view.font().pointSizeF() * 1.5);
        painter.setFont(big);
        const QRect hourRect(2, y + 1, kRulerWidth - 22, kHourHeight / 2);
        painter.drawText(hourRect, Qt::AlignRight | Qt::AlignTop, CalendarLocale::rulerHour(hour));
        painter.setFont(m_view.font());
        // In 12 hours the first line beside the hour says which half of the day.
        painter.drawText(QRect(kRulerWidth - 19, y + 2, 17, 12), Qt::AlignLeft | Qt::AlignTop,
                         !CalendarLocale::twelveHour() ? QStringLiteral("00")
                         : hour < 12                   ? locale.amText().toLower()
                                                       : locale.pmText().toLower());
        // The lower label marks the half hour in both clock formats.
        painter.drawText(QRect(kRulerWidth - 19, y + kHourHeight / 2 + 1, 17, 12),
                         Qt::AlignLeft | Qt::AlignTop, QStringLiteral("30"));
        painter.setPen(CalendarPalette::gridLine());
        painter.drawLine(kRulerWidth - 20, y, kRulerWidth, y);
    }

    // Today's column tinted, the selection on top of the grid.
    for (int d = 0; d < shown.size(); ++d) {
        const QRect column = m_view.dayColumn(d);
        // Today's column gets a translucent tint below bodyTop, drawn before that column's
        // selection so the selection lies over it.
        if (shown[d] == today)
            painter.fillRect(QRect(column.left(), top, column.width(), m_view.height() - top),
                             QColor(0xff, 0xf4, 0xd6, 90));
        const QDateTime dayStart(shown[d], QTime(0, 0));
        // The selection is cut to each day; a part reaching the next midnight ends at the bottom
        // of the day, not at 00:00's y.
        const QDateTime selStart = std::max(m_scheduler.selectionStart(), dayStart);
        const QDateTime selEnd = std::min(m_scheduler.selectionFinish(), dayStart.addDays(1));
        if (selStart < selEnd) {
            const int y1 = m_view.yFor(selStart.time());
            const int y2 = selEnd >= dayStart.addDays(1)
                               ? m_view.yFor(QTime(0, 0)) + 24 * kHourHeight
                               : m_view.yFor(selEnd.time());
            painter.fillRect(QRect(column.left() + 1, y1, column.width() - 1, y2 - y1),
                             CalendarPalette::selectionFill());
        }
        painter.setPen(CalendarPalette::gridLine());
        painter.drawLine(column.left(), top, column.left(), m_view.height());
    }
    // The current time as a line across today.
    const QDateTime now = m_scheduler.now();
    // The current time is a 2-pixel line across today's column, drawn only when today is one of
    // the shown days.
    for (int d = 0; d < shown.size(); ++d)
        if (shown[d] == now.date()) {
            const QRect column = m_view.dayColumn(d);
            painter.setPen(QPen(QColor(0xd9, 0x53, 0x4f), 2));
            painter.drawLine(column.left(), m_view.yFor(now.time()), column.right(),
                             m_view.yFor(now.time()));
        }
    painter.restore();
}

void TimeViewPainter::paintHeader(QPainter& painter) const
{
    const QList<QDate>& shown = m_shown;
    const QDate today = m_scheduler.now().date();
    const QLocale locale;
    const int top = m_top;
    const QFontMetrics metrics(m_view.font());
    // Header with the day names, the all-day strip below it.
    painter.fillRect(QRect(0, 0, m_view.width(), top), CalendarPalette::headerFill());
    for (int d = 0; d < shown.size(); ++d) {
        const QRect column = m_view.dayColumn(d);
        const QRect header(column.left(), 0, column.width(), kHeaderHeight);
        if (shown[d] == today)
            painter.fillRect(header, CalendarPalette::todayFill());
        // Day names fall back to shorter formats until they fit the column less 6 pixels; the
        // shortest is used even if it is still too wide.
        QString text = locale.toString(shown[d], QStringLiteral("dddd d MMMM"));
        if (metrics.horizontalAdvance(text) > header.width() - 6)
            text = locale.toString(shown[d], QStringLiteral("ddd d MMM"));
        if (metrics.horizontalAdvance(text) > header.width() - 6)
            text = locale.toString(shown[d], QStringLiteral("ddd d"));
        painter.setPen(Qt::black);
        painter.drawText(header, Qt::AlignCenter, text);
        painter.setPen(CalendarPalette::gridLine());
        painter.drawLine(column.left(), 0, column.left(), top);
        // Whole selected days show in the strip.
        const QDateTime dayStart(shown[d], QTime(0, 0));
        // A selection covering the day from midnight to midnight, such as a press in the strip
        // makes, shades that day's part of the strip.
        if (m_scheduler.selectionStart() <= dayStart &&
            m_scheduler.selectionFinish() >= dayStart.addDays(1))
            painter.fillRect(
                QRect(column.left() + 1, kHeaderHeight, column.width() - 1, top - kHeaderHeight),
                CalendarPalette::selectionFill());
    }
    painter.setPen(CalendarPalette::eventBorder());
    // These lines at the header's bottom and at bodyTop - 1 border the strip.
    painter.drawLine(0, kHeaderHeight, m_view.width(), kHeaderHeight);
    painter.drawLine(0, top - 1, m_view.width(), top - 1);
    painter.setPen(Qt::darkGray);
    // The label sits in the ruler column beside the strip.
    painter.drawText(QRect(2, kHeaderHeight, kRulerWidth - 4, top - kHeaderHeight), Qt::AlignCenter,
                     TimeView::tr("All day"));
}

void TimeViewPainter::paintEvents(QPainter& painter) const
{
    const int top = m_top;
    const QFontMetrics metrics(m_view.font());
    for (const TimeView::Item& item : m_view.items()) {
        // Each item gets its own clip, strip items to the strip and timed items to the hours, so
        // scrolled-out items draw nothing; save and restore keep one item's clip from reaching the
        // next.
        painter.save();
        painter.setClipRect(item.allDay ? m_view.allDayStrip()
                                        : QRect(0, top, m_view.width(), m_view.height() - top));
        const bool selected = m_scheduler.isSelected(item.occurrence);
        QColor fill = CalendarPalette::eventFill(item.occurrence.event.labelColor);
        painter.setBrush(fill);
        painter.setPen(
            QPen(selected ? Qt::black : CalendarPalette::eventBorder(), selected ? 2 : 1));
        painter.drawRoundedRect(item.rect, 3, 3);
        // A 4-pixel bar in the border colour runs down the left edge of every item.
        painter.fillRect(
            QRect(item.rect.left() + 1, item.rect.top() + 1, 4, item.rect.height() - 1),
            CalendarPalette::eventBorder());
        painter.setPen(Qt::black);
        // Narrow lanes show the subject alone; wide ones the time, place and series mark too.
        const bool roomy = item.rect.width() >= 110;
        // The text is the caption, with the start time in front for timed items, the location in
        // parentheses after it and the series mark before all, each only when the item is roomy.
        QString text = item.occurrence.event.caption;
        if (roomy && !item.allDay)
            text = CalendarLocale::timeText(item.occurrence.start.time()) + QLatin1Char(' ') + text;
        if (roomy && !item.occurrence.event.location.isEmpty())
            text += QStringLiteral(" (") + item.occurrence.event.location + QLatin1Char(')');
        if (roomy && item.occurrence.inSeries())
            text = QStringLiteral("\u21bb ") + text;
        const QRect textRect = item.rect.adjusted(8, 1, -2, -1);
        // The text is clipped to its padded rectangle inside the item's clip, so it never spills
        // past the item.
        painter.setClipRect(textRect, Qt::IntersectClip);
        // Items under two lines tall get one elided line; taller ones wrap, and the clip cuts off
        // what does not fit.
        if (textRect.height() < 2 * metrics.height())
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(text, Qt::ElideRight, textRect.width()));
        else
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        painter.restore();
    }
}
