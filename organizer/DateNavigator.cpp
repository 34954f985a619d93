/*
 * Shows three consecutive months from m_firstMonth in a fixed-width column, marking today, the
 * days the scheduler shows and the days that have occurrences. The arrows in the first month's top
 * row move all three months by one. Clicking a day makes the scheduler go to that date and select
 * the whole day. follow moves the months only when a date falls outside them.
 */
#include "organizer/DateNavigator.h"

#include "organizer/MiniMonth.h"
#include "organizer/SchedulerControl.h"

#include <QMouseEvent>
#include <QPainter>

DateNavigator::DateNavigator(SchedulerControl& owner, QWidget* parent)
    : QWidget(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("DateNavigator"));
    setFixedWidth(kWidth);
    setAccessibleName(tr("Date navigator"));
}

void DateNavigator::follow(const QDate& date)
{
    if (!date.isValid())
        return;
    const QDate month(date.year(), date.month(), 1);
    // With January to March shown, a February date keeps them and an April date makes April the
    // first month.
    if (!m_firstMonth.isValid() || month < m_firstMonth || month > m_firstMonth.addMonths(2))
        m_firstMonth = month;
    update();
}

QRect DateNavigator::monthRect(int index) const
{
    // The height, less a 4-pixel margin, is split into three equal slots, each inset by 4 pixels.
    const int height = (this->height() - 4) / 3;
    return QRect(4, 2 + index * height, width() - 8, height - 4);
}

QRect DateNavigator::arrowRect(int direction) const
{
    const QRect first = monthRect(0);
    // An arrow is 18 pixels wide and an eighth of the first month's height tall, at its top left
    // or top right corner.
    const int rowHeight = first.height() / 8;
    return direction < 0 ? QRect(first.left(), first.top(), 18, rowHeight)
                         : QRect(first.right() - 18, first.top(), 18, rowHeight);
}

void DateNavigator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const auto days = m_owner.viewState().visibleDays();
    MiniMonth::Marks marks;
    marks.today = m_owner.now().date();
    // In the year view no shown range is marked.
    if (m_owner.viewState().mode != ViewMode::Year && !days.isEmpty()) {
        marks.shownFrom = days.first();
        marks.shownTo = days.last();
    }
    const QDate last = m_firstMonth.addMonths(3).addDays(-1);
    // Occurrences are asked for from the first month's first midnight to the midnight after the
    // third month's last day.
    marks.busy = MiniMonth::busyDays(
        m_owner.occurrences(m_firstMonth.startOfDay(), last.addDays(1).startOfDay()), m_firstMonth,
        last);
    for (int i = 0; i < 3; ++i)
        MiniMonth::paint(painter, monthRect(i), m_firstMonth.addMonths(i), marks);
    painter.setPen(Qt::black);
    painter.drawText(arrowRect(-1), Qt::AlignCenter, QStringLiteral("\u25c0"));
    painter.drawText(arrowRect(1), Qt::AlignCenter, QStringLiteral("\u25b6"));
}

void DateNavigator::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Arrows are tested before days, so a click on one never selects a date.
    if (arrowRect(-1).contains(pos) || arrowRect(1).contains(pos)) {
        m_firstMonth = m_firstMonth.addMonths(arrowRect(-1).contains(pos) ? -1 : 1);
        update();
        return;
    }
    for (int i = 0; i < 3; ++i)
        if (const auto day = MiniMonth::dateAt(monthRect(i), m_firstMonth.addMonths(i), pos)) {
            m_owner.GoToDate(*day);
            // Selects from the day's midnight to the next, a whole day.
            m_owner.setSelection(QDateTime(*day, QTime(0, 0)),
                                 QDateTime(day->addDays(1), QTime(0, 0)));
            return;
        }
}
