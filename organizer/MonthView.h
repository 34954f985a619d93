#pragma once

#include "organizer/CalendarView.h"
#include "organizer/Occurrences.h"

#include <optional>

// Six weeks of the month: each day lists its events by start time, and
// counts those that do not fit as "+N", which opens the day; a click selects
// the day, a double click on a free place adds an all-day event.
class MonthView : public CalendarView
{
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kLineHeight = 15;

    // The "+N" of a day with more events than its cell shows.
    struct MoreEvents
    {
        QRect rect;
        QDate day;
        int hidden = 0;
    };

    MonthView(SchedulerControl& owner, QWidget* parent);
    QRect dayRect(int index) const;
    // Each shown event line and where it is drawn.
    std::vector<std::pair<QRect, Occurrence>> lines() const;
    std::vector<MoreEvents> moreEvents() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::optional<QDate> dayAt(QPoint point) const;
    struct Layout
    {
        std::vector<std::pair<QRect, Occurrence>> lines;
        std::vector<MoreEvents> more;
    };
    Layout layout() const;
    std::optional<Occurrence> occurrenceAt(QPoint point) const;
    std::optional<QDate> moreAt(QPoint point) const;
};
