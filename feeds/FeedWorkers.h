#pragma once

#include "feeds/FeedRun.h"
#include "feeds/HandOverGate.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// The worker threads of one feed: one per download, below normal priority.
// Runs of one feed may overlap; each has its own document and fetcher, and
// only the newest one hands anything over (FeedRun).
// shutdown() (at the latest the destructor) closes the hand-over gate, so no
// worker touches the feed's window afterwards, and waits a bounded time for
// the workers to end.
class FeedWorkers
{
public:
    // Hand-overs run on receiver's thread; receiver owns the workers.
    explicit FeedWorkers(QObject* receiver);
    ~FeedWorkers();
    FeedWorkers(const FeedWorkers&) = delete;
    FeedWorkers& operator=(const FeedWorkers&) = delete;

    // body runs on the new thread; it is the feed's newest run until the next start().
    void start(const QString& name, std::function<void(FeedRun&)> body);
    int running() const;
    void shutdown();

    static constexpr int kShutdownWaitMs = 5000;

private:
    struct Finished
    {
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0;
    };
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<bool> done; // guarded by Finished::mutex
    };
    void joinFinished();

    std::shared_ptr<HandOverGate> m_gate;
    std::shared_ptr<RunOrder> m_order;
    std::shared_ptr<Finished> m_finished;
    std::list<Worker> m_workers;
    bool m_shutDown = false;
};
