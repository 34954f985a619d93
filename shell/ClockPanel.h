#pragma once

#include <QObject>

class Clock;
class QLabel;
class QTimer;
class QWidget;

// The clock panel: the time with a blinking colon, the day of the week and
// the date in the user's language, refreshed every second by ClockTimer.
class ClockPanel : public QObject
{
    Q_OBJECT
public:
    ClockPanel(QWidget* panel, const Clock& clock);

    void ClockTimerTimer();
    QTimer* clockTimer() const { return m_clockTimer; }

private:
    const Clock& m_clock;
    QLabel* m_timeLabel;
    QLabel* m_dayOfWeek;
    QLabel* m_date;
    QTimer* m_clockTimer;
};
