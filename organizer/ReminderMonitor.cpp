/*
 * Decides which stored reminders are due and keeps the reminder window and desktop notifications
 * in step with them. A single-shot timer runs check, which reads due rows from the store and drops
 * those opened from the window until they fall due again. It then sends notices for newly due
 * rows, shows, updates or hides the window, and arms the timer again. Dismiss, snooze and open
 * write the store through Reminders and then call check at once, so the window and timer follow
 * the change without waiting. m_opened and m_notified are rebuilt on every check from the rows due
 * at that moment.
 */
#include "organizer/ReminderMonitor.h"

#include "core/SidebarServices.h"
#include "organizer/CalendarLocale.h"
#include "organizer/EventStore.h"
#include "organizer/OrganizerLog.h"
#include "organizer/ReminderForm.h"
#include "organizer/Reminders.h"
#include "platform/Clock.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>

ReminderMonitor::ReminderMonitor(const Clock& clock, QWidget* owner, SidebarServices* services)
    : QObject(owner), m_clock(clock), m_owner(owner), m_services(services)
{
    setObjectName(QStringLiteral("ReminderMonitor"));
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("ReminderTimer"));
    // The timer is single-shot because armNextCheck picks a fresh interval after every check
    // rather than running on a fixed period.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &ReminderMonitor::check);
}

ReminderMonitor::~ReminderMonitor()
{
    // The window is parented to the owner widget, not to the monitor, so it is deleted here; the
    // QPointer is null if the window was already deleted.
    delete m_window;
}

ReminderForm* ReminderMonitor::window() const
{
    return m_window;
}

void ReminderMonitor::setStore(EventStore* store)
{
    m_store = store;
}

void ReminderMonitor::setUseReminderWindow(bool use)
{
    m_useWindow = use;
    if (!use && m_window)
        m_window->hide();
    // Switching off makes check stop the timer; switching on checks at once and starts the timer
    // again.
    check();
}

void ReminderMonitor::check()
{
    if (!m_store || !m_useWindow) {
        m_timer->stop();
        return;
    }
    const QDateTime now = m_clock.now();
    std::vector<CalendarEvent> due;
    try {
        m_store->adoptForeignRows();
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot adopt rows written by another program:" << error.what();
    }
    // A read failure leaves due empty, so the window is emptied and hidden until a later check
    // reads successfully.
    try {
        due = m_store->dueReminders(now);
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot read reminders:" << error.what();
    }
    // An opened reminder stays away until it is due again.
    QHash<qint64, Opened> stillOpened;
    // A row stays hidden only while its reminder time matches the one recorded when it was opened
    // and its next due time, if any, is not yet reached. For example, an entry with nextDue at
    // 10:00 hides the row until then; from 10:00 on, the row shows again and its entry is dropped.
    std::erase_if(due, [&](const CalendarEvent& row) {
        const auto opened = m_opened.constFind(row.id);
        if (opened == m_opened.cend() || opened->reminderDate != row.reminderDate ||
            (opened->nextDue.isValid() && now >= opened->nextDue))
            return false;
        stillOpened.insert(row.id, *opened);
        return true;
    });
    // Only entries that still hide a row survive, so a snooze, edit or dismissal that changes the
    // reminder time clears the entry for good.
    m_opened = stillOpened;
    notify(due);
    if (!due.empty()) {
        if (!m_window) {
            // A window of the calendar's own but never modal: it takes input
            // while the calendar is shown modally, and never blocks it.
            m_window = new ReminderForm(*this, m_clock, m_owner);
            // Closing the window then only hides it, so m_window stays valid and is reused by the
            // next check.
            m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        m_window->setReminders(due);
        // The window is raised only when first shown, so repeated checks do not keep pulling an
        // already open window forward.
        if (!m_window->isVisible()) {
            m_window->show();
            m_window->raise();
        }
    } else if (m_window) {
        m_window->setReminders({});
        m_window->hide();
    }
    armNextCheck();
}

void ReminderMonitor::notify(const std::vector<CalendarEvent>& due)
{
    QHash<qint64, QDateTime> notified;
    for (const CalendarEvent& row : due) {
        // Every due row is recorded, even without services. The map holds only rows due now, so a
        // row that leaves the due list and returns with the same reminder time is notified again.
        notified.insert(row.id, row.reminderDate);
        if (!m_services || m_notified.value(row.id) == row.reminderDate)
            continue;
        const QDateTime start = Reminders::occurrenceStart(row);
        QString text = QLocale().toString(start.date(), QStringLiteral("dddd, d MMMM, ")) +
                       CalendarLocale::timeText(start.time());
        if (!row.location.isEmpty())
            text += QStringLiteral("\n") + row.location;
        // The notice's callback may run after the monitor is gone, and the QPointer then makes the
        // button do nothing. The reminder time sent is captured so answer can tell whether the
        // notice is out of date.
        const QPointer<ReminderMonitor> monitor(this);
        m_services->ShowNotice(
            row.caption.isEmpty() ? tr("Reminder") : tr("Reminder: %1").arg(row.caption), text,
            {{QStringLiteral("snooze"), tr("Snooze")}, {QStringLiteral("dismiss"), tr("Dismiss")}},
            [monitor, id = row.id, at = row.reminderDate](const QString& key) {
                if (monitor)
                    monitor->answer(id, at, key);
            });
    }
    m_notified = notified;
}

void ReminderMonitor::answer(qint64 id, const QDateTime& due, const QString& key)
{
    if (!m_store)
        return;
    // Snoozed, dismissed or changed since the notice went out: it is old.
    try {
        const auto row = m_store->find(id);
        if (!row || row->reminderDate != due)
            return;
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot read a reminder:" << error.what();
        return;
    }
    // Any other key is ignored. Snooze uses the time last chosen in the window, which is
    // kSnoozeChoices[0] until one is chosen.
    if (key == QLatin1String("snooze"))
        snooze({id}, m_lastSnoozeMinutes);
    else if (key == QLatin1String("dismiss"))
        dismiss(id);
}

void ReminderMonitor::armNextCheck()
{
    // The next due time if it is near, otherwise a regular look: the clock
    // may jump (suspend, time changes) and other programs may change the file.
    int interval = kCheckIntervalMs;
    try {
        // m_store is not null-checked here because armNextCheck runs only from check, after check
        // has found a store. The timer fires half a second past the due time, clamped between 500
        // ms and kCheckIntervalMs. A reminder 3 s away gives 3500 ms, one 2 minutes away gives
        // 15000 ms, and one already past gives 500 ms. A store error keeps the regular interval.
        if (const auto next = m_store->nextReminderAfter(m_clock.now()))
            interval = static_cast<int>(
                std::clamp<qint64>(m_clock.now().msecsTo(*next) + 500, 500, kCheckIntervalMs));
    } catch (const StoreError&) {
    }
    m_timer->start(interval);
}

void ReminderMonitor::dismiss(qint64 id)
{
    if (!m_store)
        return;
    try {
        // An id that is no longer in the store is skipped without a warning.
        if (const auto row = m_store->find(id))
            Reminders::dismiss(*m_store, *row, m_clock.now());
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot dismiss a reminder:" << error.what();
    }
    check();
}

void ReminderMonitor::dismissAll()
{
    if (!m_store)
        return;
    try {
        // The due rows are read from the store again here rather than taken from the window, so
        // rows hidden as opened are dismissed too.
        for (const CalendarEvent& row : m_store->dueReminders(m_clock.now()))
            Reminders::dismiss(*m_store, row, m_clock.now());
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot dismiss reminders:" << error.what();
    }
    check();
}

void ReminderMonitor::snooze(const QList<qint64>& ids, int minutes)
{
    if (!m_store)
        return;
    // The minutes are remembered before any write, so the next notification's Snooze uses them
    // even if the store fails. A failure stops the loop, leaving earlier ids snoozed and later
    // ones not.
    m_lastSnoozeMinutes = minutes;
    try {
        for (qint64 id : ids)
            if (const auto row = m_store->find(id))
                Reminders::snooze(*m_store, *row, m_clock.now(), minutes);
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot snooze reminders:" << error.what();
    }
    check();
}

void ReminderMonitor::open(qint64 id)
{
    if (!m_store)
        return;
    try {
        // For a single event nextDue is invalid, so check keeps the row hidden until its reminder
        // time changes. The signal goes out before check hides the row.
        if (const auto row = m_store->find(id)) {
            // Still pending, but out of the calendar's way until due again
            // (snoozed, or its next occurrence).
            m_opened.insert(id, {row->reminderDate, Reminders::nextDue(*m_store, *row)});
            emit openRequested(Reminders::occurrenceStart(*row));
        }
    } catch (const StoreError& error) {
        qCWarning(lcOrganizer) << "cannot open a reminder's event:" << error.what();
    }
    check();
}
