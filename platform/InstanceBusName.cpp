/*
 * Keeps one running instance reachable on the session bus. claim exports this object's scriptable
 * slots at a fixed path and takes the application's bus name with no queueing or replacement, and
 * the destructor gives both back if claim succeeded. A second start calls askRunningInstanceToShow
 * to call Show on the holder, retrying while the name has no owner yet. Each exported slot runs
 * the matching command given at construction, if that command is set.
 */
#include "platform/InstanceBusName.h"

#include "core/ApplicationId.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <utility>

namespace {

// An unset command does nothing.
void run(const std::function<void()>& command)
{
    if (command)
        command();
}

} // namespace

InstanceBusName::InstanceBusName(Commands commands, QObject* parent)
    : QObject(parent), m_commands(std::move(commands))
{}

InstanceBusName::~InstanceBusName()
{
    // Nothing was registered unless claim succeeded.
    if (!m_claimed)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QString::fromLatin1(kApplicationId));
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

bool InstanceBusName::claim(QString* error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("no session bus (%1)").arg(bus.lastError().message());
        return false;
    }
    const QString name = QString::fromLatin1(kApplicationId);
    // The object is registered before the name is taken, so any caller that finds the name also
    // finds Show at that path.
    if (!bus.registerObject(QString::fromLatin1(kObjectPath), name, this,
                            QDBusConnection::ExportScriptableSlots)) {
        *error = QStringLiteral("cannot register %1 (%2)")
                     .arg(QString::fromLatin1(kObjectPath), bus.lastError().message());
        return false;
    }
    // Not queued behind another owner: a second holder is a fault to report.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    // Any result other than ServiceRegistered counts as failure, including a name already owned.
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        *error = reply.isValid()
                     ? QStringLiteral("the name %1 is held by another process").arg(name)
                     : reply.error().message();
        // The object registered above is taken back, so a failed claim leaves nothing behind.
        bus.unregisterObject(QString::fromLatin1(kObjectPath));
        return false;
    }
    m_claimed = true;
    return true;
}

bool InstanceBusName::askRunningInstanceToShow(int waitMs, QString* error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *error = QStringLiteral("no session bus (%1)").arg(bus.lastError().message());
        return false;
    }
    const QString name = QString::fromLatin1(kApplicationId);
    // The deadline covers every try together, counted from before the first call.
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(kObjectPath),
                                                           name, QStringLiteral("Show"));
        // Never start anything: only a running instance is asked.
        call.setAutoStartService(false);
        // Each call waits only for the time left, but never less than 1 ms.
        const int timeout = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1));
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        // The instance holds its lock but may not have taken its name yet.
        const bool notYetThere =
            reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
        // Only the two not-yet-there errors are retried; any other error, or a spent deadline,
        // fails at once.
        if (!notYetThere || deadline.hasExpired()) {
            *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
            return false;
        }
        // Polls every 100 ms and blocks this thread; with waitMs at 500 that is about five tries.
        QThread::msleep(100);
    }
}

void InstanceBusName::Show()
{
    run(m_commands.show);
}

void InstanceBusName::Hide()
{
    run(m_commands.hide);
}

void InstanceBusName::Toggle()
{
    run(m_commands.toggle);
}

void InstanceBusName::FocusSearch()
{
    run(m_commands.focusSearch);
}
