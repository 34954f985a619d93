#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class QDBusMessage;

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
    void drain(int maxMs) override;

private:
    struct Pending;
    void sendNext();

    std::deque<Pending> m_queue;
    bool m_waitingForReply = false;
    // Set while drain() waits.
    std::function<void()> m_drained;
    // Receives the replies on the thread that created the notifier.
    QObject m_context;
};
