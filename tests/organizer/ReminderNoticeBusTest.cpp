// Runs under dbus-run-session: a due reminder reaches a notification service
// on a private session bus through the sidebar's notice route, with its
// buttons, while every window is hidden; the service's clicks come back.
#include "core/LFGlobals.h"
#include "organizer/EventEditing.h"
#include "organizer/ReminderMonitor.h"
#include "organizer/ShedulerForm.h"
#include "platform/Notifier.h"
#include "platform/UrlOpener.h"
#include "shell/DesktopServices.h"
#include "tests/organizer/QStringPrinter.h"
#include "tests/organizer/TestDatabase.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QTimer>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// A notification service on a connection of its own: it keeps every notice
// and answers with its id; click() sends ActionInvoked as a desktop does
// when a notice's button is pressed.
class RecordingNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice
    {
        // The id this service returned from Notify; click() has to be given it so that the
        // ActionInvoked signal names the right notice.
        uint id;
        QString summary;
        QString body;
        // Actions arrive flat as key, label pairs, so two buttons make four strings.
        QStringList actions;
        // The expiry timeout as sent by the caller; under the freedesktop notification spec, 0
        // means the notice never expires by itself.
        int timeout;
    };

    // The service opens a named connection of its own, so the bus sees it as a peer separate from
    // the process's default session connection, and it can own the notification name there.
    RecordingNotificationService()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("recording-notifications")))
    {
        // ExportAllSlots publishes Notify as the D-Bus method. Its argument list must match the
        // interface's Notify signature, or calls are not routed to it.
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots);
        m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~RecordingNotificationService() override
    {
        // The service releases the well-known name before it drops the named connection.
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("recording-notifications"));
    }
    void click(uint id, const QString& key)
    {
        // Clicks are reported as a broadcast signal, not as a method reply, so the notifier must
        // be listening for ActionInvoked on this path and interface to learn of them.
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << key;
        m_bus.send(signal);
    }

    QList<Notice> received;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int timeout)
    {
        // Ids start at 1 because m_lastId is pre-incremented from 0. Each notice gets a new id,
        // including a second notice for the same reminder.
        received.push_back({++m_lastId, summary, body, actions, timeout});
        return m_lastId;
    }

private:
    QDBusConnection m_bus;
    uint m_lastId = 0;
};

struct NoOpener : UrlOpener
{
    void open(const QString&) override {}
};

// The helper spins the event loop in slices of up to 20 ms until done() holds or maxMs passes. The
// D-Bus round trips are asynchronous, so the checks below wait rather than test once. The result
// is done() evaluated one last time.
bool processEventsUntil(const std::function<bool()>& done, int maxMs = 5000)
{
    const QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(ReminderNoticeBusTest, DueReminderIsANotificationWithSnoozeAndDismissWhileAllIsHidden)
{
    // Without a session bus there is nowhere to register the service, so the test stops here
    // rather than failing later on a timeout.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    RecordingNotificationService service;
    TestFolder folder;
    // An empty Temp.ini and a fresh database in the test folder, with every globals folder
    // pointing there, keep the calendar on test files only.
    folder.write("Temp.ini", {});
    ASSERT_TRUE(createOrganizerDatabase(folder.filePath("Organaizer.db")));
    LFGlobals globals;
    globals.ProgramFolder = folder.path() + QLatin1Char('/');
    globals.UserConfigFolder = globals.ProgramFolder;
    globals.UserDataFolder = globals.ProgramFolder;
    globals.UserCacheFolder = globals.ProgramFolder;
    FreedesktopNotifier notifier; // the real one, on the test's private bus
    NoOpener opener;
    DesktopServices services(notifier, opener, {});

    const QDateTime now(QDate(2024, 3, 11), QTime(10, 0));
    FakeClock clock(now);
    ShedulerForm calendar(globals, services, nullptr, &clock);
    calendar.openDatabase();
    calendar.rebindStorage(true);
    CalendarEvent dentist;
    dentist.start = now.addSecs(15 * 60);
    dentist.finish = dentist.start.addSecs(3600);
    dentist.caption = QStringLiteral("Dentist");
    dentist.location = QStringLiteral("Hauptstraße 4");
    dentist.setOption(EventOption::ReminderOn, true);
    const qint64 id = EventEditing::create(*calendar.store(), dentist, now);
    // The lambda re-reads the stored event on each call, so the waits below see changes made
    // through the notice's buttons.
    const auto reminderDate = [&] {
        return calendar.store()->find(id)->reminderDate;
    };
    // The calendar window was never shown, yet the notice must still go out.
    ASSERT_FALSE(calendar.isVisible());

    ReminderMonitor* monitor = calendar.reminders();
    monitor->check();
    ASSERT_TRUE(processEventsUntil([&] { return !service.received.isEmpty(); }));
    const RecordingNotificationService::Notice notice = service.received.first();
    EXPECT_EQ(notice.summary, QStringLiteral("Reminder: Dentist"));
    EXPECT_EQ(notice.body, QStringLiteral("Monday, 11 March, 10:15\nHauptstraße 4"));
    EXPECT_EQ(notice.actions, QStringList({"snooze", "Snooze", "dismiss", "Dismiss"}));
    EXPECT_EQ(notice.timeout, 0) << "stays until the user acts";

    service.click(notice.id, QStringLiteral("snooze"));
    // A Snooze with no time chosen yet uses 5 minutes, moving the reminder from 10:00 to 10:05.
    ASSERT_TRUE(processEventsUntil([&] { return reminderDate() == now.addSecs(5 * 60); }));

    // Advancing the clock to the snoozed time makes the reminder due again, so a second notice
    // with a new id is sent.
    clock.advanceSecs(5 * 60);
    monitor->check();
    ASSERT_TRUE(processEventsUntil([&] { return service.received.size() == 2; }));
    // Dismiss clears the reminder date, which the wait sees as an invalid QDateTime.
    service.click(service.received.last().id, QStringLiteral("dismiss"));
    ASSERT_TRUE(processEventsUntil([&] { return !reminderDate().isValid(); }));
}

} // namespace

#include "ReminderNoticeBusTest.moc"
