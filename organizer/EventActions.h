#pragma once

#include "organizer/Occurrences.h"

#include <QObject>

#include <functional>
#include <optional>

class QDialog;
class QPoint;
class SchedulerControl;

// What the user does to events in the calendar: new, open, delete, move, and
// the context menu that offers them. Each change asks what it must (one
// occurrence or the series, a confirmation), is one transaction of the
// store, and the calendar reloads after it.
class EventActions : public QObject
{
    Q_OBJECT
public:
    explicit EventActions(SchedulerControl& scheduler);

    void newEvent(const QDateTime& start, const QDateTime& finish, bool allDay);
    void newEventFromSelection();
    void openOccurrence(const Occurrence& occurrence);
    void deleteOccurrence(const Occurrence& occurrence);
    void reschedule(const Occurrence& occurrence, const QDateTime& start, const QDateTime& finish);
    void showContextMenu(const QPoint& globalPos, const Occurrence* occurrence);

    // Runs a dialog of the calendar; exec() unless a test replaces it.
    void setDialogRunner(std::function<int(QDialog&)> runner) { m_runDialog = std::move(runner); }
    // Asks whether to act on one occurrence (true) or the whole series (false);
    // nothing when cancelled.
    void setSeriesQuestion(std::function<std::optional<bool>(const QString&)> ask)
    {
        m_askOccurrence = std::move(ask);
    }

private:
    void applyChange(const std::function<void()>& change);
    std::optional<bool> askOccurrence(const QString& action, const CalendarEvent& event);
    // Asks question with the buttons action and Cancel; true for action.
    bool confirm(const QString& question, const QString& action);
    // Asks before a series edit removes changed or deleted occurrences.
    bool confirmSeriesEdit(const CalendarEvent& edited);
    static QString subjectOf(const CalendarEvent& event);
    // Says that a subscribed calendar's event cannot be changed here.
    void refuseChange(const CalendarEvent& event);

    SchedulerControl& m_scheduler;
    std::function<int(QDialog&)> m_runDialog;
    std::function<std::optional<bool>(const QString&)> m_askOccurrence;
};
