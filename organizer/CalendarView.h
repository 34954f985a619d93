#pragma once

#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

class SchedulerControl;

// One of the calendar's views; it paints what the scheduler holds and hands
// the user's gestures back to it.
class CalendarView : public QWidget
{
    Q_OBJECT
public:
    CalendarView(SchedulerControl& owner, QWidget* parent) : QWidget(parent), m_owner(owner)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    // Called after the state, the selection or the events changed.
    virtual void refreshView() { update(); }
    // Scrolls so that the time of day of moment is in sight.
    virtual void ensureVisible(const QDateTime& moment) { static_cast<void>(moment); }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // Tab goes through the events of the selected time before it
            // leaves the calendar.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && cycleEvents(key == Qt::Key_Tab))
                return true;
            break;
        }
        case QEvent::MouseButtonPress:
            m_pressedHere = true;
            break;
        case QEvent::Show:
        case QEvent::Hide:
            m_pressedHere = false;
            break;
        case QEvent::MouseButtonDblClick:
            // A double click whose first click switched to this view (a
            // day opened from another) is a single click here.
            if (!m_pressedHere) {
                m_pressedHere = true;
                mousePressEvent(static_cast<QMouseEvent*>(event));
                return true;
            }
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

    SchedulerControl& m_owner;

private:
    bool cycleEvents(bool forward);

    bool m_pressedHere = false;
};
