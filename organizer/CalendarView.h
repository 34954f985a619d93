#pragma once

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

class SchedulerControl;

// One of the calendar's views; it paints what the scheduler holds and hands
// the user's gestures back to it.
class CalendarView : public QWidget
{
    Q_OBJECT
public:
    CalendarView(SchedulerControl& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}
    // Called after the state, the selection or the events changed.
    virtual void refreshView() { update(); }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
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
    bool m_pressedHere = false;
};
