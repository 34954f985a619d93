#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Thrown in a worker whose feed has gone (program exit): the run stops at
// once. Not a std::exception, so that no feed's error path catches it.
struct HandOverClosed
{};

// The passage from the workers of one feed to the user-interface thread.
// call() queues a function, posts the running of the queue to the receiver's
// thread and blocks the worker until the function has run, like a blocking
// queued call. close() (on the
// user-interface thread, before the receiver goes) releases every waiting
// worker instead of leaving it blocked on a window that no longer exists, and
// raises the cancel flag that downloads and probes watch.
class HandOverGate : public std::enable_shared_from_this<HandOverGate>
{
public:
    // Made by std::make_shared only. receiver outlives the gate's open time:
    // close() comes before it goes.
    explicit HandOverGate(QObject* receiver);

    // Rethrows what fn threw; throws HandOverClosed when the gate is closed.
    void call(const std::function<void()>& fn);
    void close();
    const std::atomic<bool>* cancelFlag() const { return &m_cancel; }

private:
    struct Pending
    {
        const std::function<void()>* fn = nullptr; // on the waiting worker's stack
        bool running = false;
        bool done = false;
        bool abandoned = false;
        std::exception_ptr error;
    };

    // On the receiver's thread: runs what the workers queued.
    void runPending();

    // Used by workers only while the gate is open; close() comes before the receiver goes.
    QObject* const m_receiver;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Pending>> m_queue;
    bool m_closed = false;
    std::atomic<bool> m_cancel{false};
};
