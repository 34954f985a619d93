#pragma once

#include <QDate>
#include <QList>

class QPainter;
class SchedulerControl;
class TimeView;

// Draws a time view as it stands: the hour ruler and grid with today's
// column, the selection and the current time; the day names and the all-day
// strip; the events over both.
class TimeViewPainter
{
public:
    TimeViewPainter(const TimeView& view, const SchedulerControl& scheduler);
    void paint(QPainter& painter) const;

private:
    void paintTimeArea(QPainter& painter) const;
    void paintHeader(QPainter& painter) const;
    void paintEvents(QPainter& painter) const;

    const TimeView& m_view;
    const SchedulerControl& m_scheduler;
    const QList<QDate> m_shown;
    const int m_top;
};
