#include "core/ApplicationId.h"
#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

struct FreedesktopNotifier::Pending
{
    QDBusMessage call;
    std::function<void()> undelivered;
};

FreedesktopNotifier::FreedesktopNotifier() = default;

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::notify(const QString& title, const QString& text, int icon, int timeoutMs,
                                 std::function<void()> undelivered)
{
    static const char* const kIcons[] = {"", "dialog-information", "dialog-warning",
                                         "dialog-error"};
    // Urgency: 0 low, 1 normal, 2 critical; errors stay normal so they do not pin the screen.
    const uchar urgency = icon == 0 ? 0 : 1;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kApplicationId));
    call << QStringLiteral("Lanternfly Desktop") << uint(0)
         << QString::fromLatin1(kIcons[icon >= 0 && icon <= 3 ? icon : 0]) << title << text
         << QStringList() << hints << timeoutMs;
    m_queue.push_back({std::move(call), std::move(undelivered)});
    if (!m_waitingForReply)
        sendNext();
}

void FreedesktopNotifier::sendNext()
{
    while (!m_waitingForReply && !m_queue.empty()) {
        Pending next = std::move(m_queue.front());
        m_queue.pop_front();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            if (next.undelivered)
                next.undelivered();
            continue;
        }
        auto* watcher =
            new QDBusPendingCallWatcher(bus.asyncCall(next.call, kReplyTimeoutMs), &m_context);
        m_waitingForReply = true;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &m_context,
                         [this, watcher, undelivered = std::move(next.undelivered)] {
                             watcher->deleteLater();
                             m_waitingForReply = false;
                             if (watcher->isError() && undelivered)
                                 undelivered();
                             sendNext();
                         });
    }
    if (!m_waitingForReply && m_queue.empty() && m_drained)
        m_drained();
}

void FreedesktopNotifier::drain(int maxMs)
{
    if (!m_waitingForReply && m_queue.empty())
        return;
    QEventLoop loop;
    QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    m_drained = [&loop] {
        loop.quit();
    };
    loop.exec();
    m_drained = nullptr;
}
