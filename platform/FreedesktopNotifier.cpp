/*
 * Sends desktop notices through the freedesktop notification service on the session bus, one call
 * at a time. Each request becomes a Notify message in a queue, and the next message goes out only
 * after the reply or error for the one before it has come back. A send that fails, or finds no
 * connection, runs that notice's undelivered callback. For notices with buttons, the id the
 * service returns is mapped to its chosen callback; a helper object that listens to the service's
 * signals runs that callback on a click or drops it on close. drain spins a local event loop until
 * the queue is empty or a time limit passes.
 */
#include "core/ApplicationId.h"
#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

// The service's signals about the notices on screen, on the session bus.
class NotificationSignals : public QObject
{
    Q_OBJECT
public:
    // Both callbacks are empty until the notifier fills them; while one is empty, its signal is
    // ignored.
    std::function<void(uint, const QString&)> invoked;
    std::function<void(uint)> closed;

public slots:
    void ActionInvoked(uint id, const QString& key)
    {
        if (invoked)
            invoked(id, key);
    }
    // The second argument, the reason for closing, is not used.
    void NotificationClosed(uint id, uint)
    {
        if (closed)
            closed(id);
    }
};

struct FreedesktopNotifier::Pending
{
    // The ready-built Notify call, kept until the one before it has had its reply.
    QDBusMessage call;
    std::function<void()> undelivered;
    std::function<void(const QString&)> chosen;
};

FreedesktopNotifier::FreedesktopNotifier() = default;

FreedesktopNotifier::~FreedesktopNotifier() = default;

void FreedesktopNotifier::notify(const QString& title, const QString& text, int icon, int timeoutMs,
                                 std::function<void()> undelivered)
{
    enqueue(title, text, icon, timeoutMs, {}, nullptr, std::move(undelivered));
}

void FreedesktopNotifier::notifyWithActions(const QString& title, const QString& text, int icon,
                                            int timeoutMs, const QList<NoticeAction>& actions,
                                            std::function<void(const QString& key)> chosen,
                                            std::function<void()> undelivered)
{
    if (!m_signals) {
        // Listened to from the first notice with buttons on.
        m_signals = std::make_unique<NotificationSignals>();
        // The callback is found by notice id; ids without one, such as those of notices sent
        // without buttons, are ignored.
        m_signals->invoked = [this](uint id, const QString& key) {
            const auto found = m_chosen.constFind(id);
            if (found != m_chosen.cend())
                (*found)(key);
        };
        // Closing drops the notice's callback, so clicks are no longer routed for it.
        m_signals->closed = [this](uint id) {
            m_chosen.remove(id);
        };
        QDBusConnection bus = QDBusConnection::sessionBus();
        // One loop subscribes to both signals and picks the slot by name; the empty service string
        // matches any sender.
        for (const char* name : {"ActionInvoked", "NotificationClosed"})
            bus.connect(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                        QStringLiteral("org.freedesktop.Notifications"), QString::fromLatin1(name),
                        m_signals.get(),
                        qstrcmp(name, "ActionInvoked") == 0 ? SLOT(ActionInvoked(uint, QString))
                                                            : SLOT(NotificationClosed(uint, uint)));
    }
    enqueue(title, text, icon, timeoutMs, actions, std::move(chosen), std::move(undelivered));
}

void FreedesktopNotifier::enqueue(const QString& title, const QString& text, int icon,
                                  int timeoutMs, const QList<NoticeAction>& actions,
                                  std::function<void(const QString&)> chosen,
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
    QStringList actionList;
    for (const NoticeAction& action : actions)
        actionList << action.key << action.label;
    // Notify arguments in order: application name, 0 as the id to replace so a new notice is made,
    // icon name (an out-of-range icon falls back to entry 0), summary, body, actions as key and
    // label pairs, hints, and timeout.
    call << QStringLiteral("Lanternfly Desktop") << uint(0)
         << QString::fromLatin1(kIcons[icon >= 0 && icon <= 3 ? icon : 0]) << title << text
         << actionList << hints << timeoutMs;
    m_queue.push_back({call, std::move(undelivered), std::move(chosen)});
    // Only one call is in flight at a time; later notices wait in the queue until its reply comes
    // back.
    if (!m_waitingForReply)
        sendNext();
}

void FreedesktopNotifier::sendNext()
{
    // Without a connection, the loop runs each queued notice's undelivered callback and moves on.
    // Once a call is sent, the loop stops until its reply arrives.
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
                         [this, watcher, undelivered = std::move(next.undelivered),
                          chosen = std::move(next.chosen)] {
                             // deleteLater, since the watcher is still emitting the signal that
                             // runs this code.
                             watcher->deleteLater();
                             m_waitingForReply = false;
                             if (watcher->isError()) {
                                 if (undelivered)
                                     undelivered();
                             } else if (chosen) {
                                 const QDBusMessage reply = watcher->reply();
                                 // The reply's first argument is the new notice's id; it is stored
                                 // only when a chosen callback exists.
                                 if (!reply.arguments().isEmpty())
                                     m_chosen.insert(reply.arguments().constFirst().toUInt(),
                                                     chosen);
                             }
                             // Each reply sends the next queued notice.
                             sendNext();
                         });
    }
    // m_drained is set only while drain waits; it runs once nothing is queued or in flight.
    if (!m_waitingForReply && m_queue.empty() && m_drained)
        m_drained();
}

void FreedesktopNotifier::drain(int maxMs)
{
    // With nothing queued or pending, there is nothing to wait for.
    if (!m_waitingForReply && m_queue.empty())
        return;
    QEventLoop loop;
    // The loop also ends after maxMs, whether or not the queue has emptied.
    QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
    // The lambda holds a reference to the local loop; clearing it afterwards means it is never
    // called once the loop is gone.
    m_drained = [&loop] {
        loop.quit();
    };
    loop.exec();
    m_drained = nullptr;
}

#include "FreedesktopNotifier.moc"
