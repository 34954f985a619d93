#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class NotificationSignals;
class QDBusMessage;

// A button of a notice: the key it answers with and the label it shows.
struct NoticeAction
{
    QString key;
    QString label;
};

// Desktop notifications ("balloons").
class Notifier
{
public:
    virtual ~Notifier() = default;
    // Hands a notice to the desktop without waiting for it; notices reach the
    // desktop in the order given. icon: 0 none, 1 information, 2 warning,
    // 3 error. When no notification service takes it, undelivered runs later
    // on the calling thread, in the same order, so the caller can fall back.
    virtual void notify(const QString& title, const QString& text, int icon, int timeoutMs,
                        std::function<void()> undelivered) = 0;
    // The same with buttons: chosen(key) runs on the calling thread when the
    // user picks one, while the notice is up. A timeout of 0 keeps the notice
    // until the user closes it. Without buttons of its own, a notifier shows
    // a plain notice.
    virtual void notifyWithActions(const QString& title, const QString& text, int icon,
                                   int timeoutMs, const QList<NoticeAction>& actions,
                                   std::function<void(const QString& key)> chosen,
                                   std::function<void()> undelivered)
    {
        static_cast<void>(actions);
        static_cast<void>(chosen);
        notify(title, text, icon, timeoutMs, std::move(undelivered));
    }
    // Lets the notices handed over so far out, waiting at most maxMs
    // (at exit, before the process goes).
    virtual void drain(int maxMs) { static_cast<void>(maxMs); }
};

// org.freedesktop.Notifications on the session bus. One call is on the way
// at a time, so a hung service holds up the notices (each for at most
// kReplyTimeoutMs, then the fallback) but never the caller's thread.
class FreedesktopNotifier : public Notifier
{
public:
    static constexpr int kReplyTimeoutMs = 5000;

    FreedesktopNotifier();
    ~FreedesktopNotifier() override;
    void notify(const QString& title, const QString& text, int icon, int timeoutMs,
                std::function<void()> undelivered) override;
    void notifyWithActions(const QString& title, const QString& text, int icon, int timeoutMs,
                           const QList<NoticeAction>& actions,
                           std::function<void(const QString& key)> chosen,
                           std::function<void()> undelivered) override;
    void drain(int maxMs) override;

private:
    struct Pending;
    void enqueue(const QString& title, const QString& text, int icon, int timeoutMs,
                 const QList<NoticeAction>& actions, std::function<void(const QString&)> chosen,
                 std::function<void()> undelivered);
    void sendNext();

    std::deque<Pending> m_queue;
    // The notices on screen with buttons, by the id the service gave them,
    // and what a click on one of their buttons does.
    QHash<uint, std::function<void(const QString&)>> m_chosen;
    // Receives the service's ActionInvoked and NotificationClosed signals.
    std::unique_ptr<NotificationSignals> m_signals;
    bool m_waitingForReply = false;
    // Set while drain() waits.
    std::function<void()> m_drained;
    // Receives the replies on the thread that created the notifier.
    QObject m_context;
};
