// Runs under dbus-run-session: a private session bus per test process.
#include "app/SidebarAssembly.h"
#include "core/ApplicationId.h"
#include "core/LFGlobals.h"
#include "platform/InstanceBusName.h"
#include "platform/Notifier.h"
#include "shell/DesktopServices.h"
#include "shell/MainForm.h"
#include "tests/shell/FakeShellPlatform.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

bool processEventsUntil(const std::function<bool()>& done, int maxMs = 10000)
{
    const QDeadlineTimer deadline(maxMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A notification service on a connection of its own that answers only when
// told to, as a hung one would.
class HeldNotificationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    HeldNotificationService()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("held-notifications")))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots);
        m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~HeldNotificationService() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("held-notifications"));
    }
    void answerAll()
    {
        for (const QDBusMessage& call : std::as_const(m_held))
            m_bus.send(call.createReply(QVariant::fromValue(uint(1))));
        m_held.clear();
    }
    QStringList received;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString&,
                const QStringList&, const QVariantMap&, int)
    {
        received << summary;
        setDelayedReply(true);
        m_held << message();
        return 0;
    }

private:
    QDBusConnection m_bus;
    QList<QDBusMessage> m_held;
};

TEST(ShellBusTest, NoticesNeverWaitForTheServiceAndKeepTheirOrder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    HeldNotificationService service;
    TestFolder folder;
    folder.write("Temp.ini", {});
    const FakeSystemInfo system(folder.filePath("lanternfly-desktop"));
    LFGlobals globals;
    FakeShellPlatform fakes;
    SidebarPlatform platform = fakes.platform();
    platform.notifier = nullptr; // the real one, on the test's private bus
    SidebarAssembly sidebar(globals, system, folder.filePath("lanternfly-desktop.INI"), platform);
    // Only the notices of this test: no feed downloads and their failures.
    for (QTimer* timer : sidebar.window().findChildren<QTimer*>())
        timer->stop();
    DesktopServices& form = sidebar.services();

    // The service sits on this very thread: a call that waited for its answer
    // would find it unanswered and time out.
    form.ShowBaloon("one", "first", SidebarServices::Error, 15);
    form.ShowBaloon("two", "second", SidebarServices::Error, 15);
    form.ShowBaloon("three", "third", SidebarServices::Error, 15);
    ASSERT_TRUE(processEventsUntil([&] { return !service.received.isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(service.received, QStringList{"one"}) << "one notice on the way at a time";

    for (int answered = 1; answered < 3; ++answered) {
        service.answerAll();
        ASSERT_TRUE(processEventsUntil([&] { return service.received.size() > answered; }, 3000));
    }
    service.answerAll();
    EXPECT_EQ(service.received, QStringList({"one", "two", "three"}));
}

TEST(ShellBusTest, UndeliveredNoticesFallBackInTheirOrder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    FreedesktopNotifier notifier;
    QStringList fallen;
    {
        // Taken by the service: no fallback.
        HeldNotificationService service;
        notifier.notify("taken", "", 1, 10000, [&] { fallen << "taken"; });
        ASSERT_TRUE(processEventsUntil([&] { return !service.received.isEmpty(); }));
        service.answerAll();
        notifier.drain(3000);
    }
    // No service on the bus: each falls back, in order, after the call returned.
    for (const char* title : {"a", "b", "c"})
        notifier.notify(title, "", 3, 10000, [&fallen, title] { fallen << title; });
    EXPECT_TRUE(fallen.isEmpty());
    notifier.drain(5000);
    EXPECT_EQ(fallen, QStringList({"a", "b", "c"}));
}

TEST(ShellBusTest, SecondStartReachesTheRunningInstanceByItsName)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    // Nobody there: the answer comes within the wait, with the reason.
    QString error;
    EXPECT_FALSE(InstanceBusName::askRunningInstanceToShow(300, &error));
    EXPECT_FALSE(error.isEmpty());

    QStringList commands;
    InstanceBusName name({[&] { commands << "show"; }, [&] { commands << "hide"; },
                          [&] { commands << "toggle"; },
                          [&] {
                              commands << "focus";
                          }});

    // Asked while the instance is still starting: the ask waits for the name.
    std::atomic<int> asked{-1};
    QString askError;
    std::thread second(
        [&] { asked = InstanceBusName::askRunningInstanceToShow(10000, &askError) ? 1 : 0; });
    QThread::msleep(300);
    ASSERT_TRUE(name.claim(&error)) << error.toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return asked != -1; }));
    second.join();
    EXPECT_EQ(asked, 1) << askError.toStdString();
    EXPECT_EQ(commands, QStringList{"show"});

    // The methods a desktop may bind keys to.
    for (const char* method : {"Hide", "Toggle", "FocusSearch"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kApplicationId, InstanceBusName::kObjectPath, kApplicationId, method);
        QDBusConnection::sessionBus().asyncCall(call);
    }
    EXPECT_TRUE(processEventsUntil([&] { return commands.size() == 4; }));
    EXPECT_EQ(commands, QStringList({"show", "hide", "toggle", "focus"}));

    // One holder only.
    InstanceBusName other({});
    EXPECT_FALSE(other.claim(&error));
}

} // namespace

#include "ShellBusTest.moc"
