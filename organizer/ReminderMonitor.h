#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>

class Clock;
class EventStore;
class QTimer;
class QWidget;
class ReminderForm;
class SidebarServices;
struct CalendarEvent;

// Watches the organizer's pending reminders while the program runs, whether
// the calendar is shown or not, and when reminders are on (the ReminderEnable
// setting) pops up the reminder window for those due and sends each, once
// per time it falls due, as a desktop notification with "Snooze" and
// "Dismiss". Reminders that fell due while the program was not running are
// due at once.
class ReminderMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int kCheckIntervalMs = 15000;
    // The snooze times offered, in minutes.
    static constexpr int kSnoozeChoices[] = {5, 10, 15, 30, 60, 120, 1440};

    // services, when given, carries the notifications.
    ReminderMonitor(const Clock& clock, QWidget* owner, SidebarServices* services = nullptr);
    ~ReminderMonitor() override;

    void setStore(EventStore* store);
    void setUseReminderWindow(bool use);
    bool useReminderWindow() const { return m_useWindow; }
    // Looks for due reminders now and shows or updates the window.
    void check();
    // The reminder window, once it was first needed.
    ReminderForm* window() const;

    void dismiss(qint64 id);
    void dismissAll();
    // Snoozes by minutes, which the notifications' "Snooze" takes from now on.
    void snooze(const QList<qint64>& ids, int minutes);
    void open(qint64 id);
    // The snooze time last chosen (5 minutes until one is).
    int lastSnoozeMinutes() const { return m_lastSnoozeMinutes; }

signals:
    // "Open" on a reminder: show the calendar at that occurrence's start.
    // The reminder stays pending but does not pop up again until it is due
    // again (snoozed, edited, or the next occurrence of a series due).
    void openRequested(const QDateTime& start);

private:
    void armNextCheck();
    // A notification for each due reminder not yet notified at its due time.
    void notify(const std::vector<CalendarEvent>& due);
    // A notification's button, for the reminder as it was when it was sent.
    void answer(qint64 id, const QDateTime& due, const QString& key);

    const Clock& m_clock;
    QWidget* m_owner;
    EventStore* m_store = nullptr;
    bool m_useWindow = false;
    QTimer* m_timer = nullptr;
    QPointer<ReminderForm> m_window;
    // A reminder opened from the window: the due time it had then, and when
    // a series' next occurrence falls due.
    struct Opened
    {
        QDateTime reminderDate;
        QDateTime nextDue;
    };
    QHash<qint64, Opened> m_opened;
    SidebarServices* m_services = nullptr;
    // The due time each pending reminder was last notified for.
    QHash<qint64, QDateTime> m_notified;
    int m_lastSnoozeMinutes = kSnoozeChoices[0];
};
