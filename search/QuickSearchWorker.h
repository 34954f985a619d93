#pragma once

#include "search/QuickMatch.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Runs the list-while-typing queries (QuickQuery) on a thread of its own,
// so typing never waits for the catalogue. Only the newest text counts: a
// request replaces one still waiting and interrupts the one running. Each
// answer goes to the receiver's thread as a queued call, by value; the
// worker never waits for that thread, and an answer for a text no longer
// the newest is dropped.
class QuickSearchWorker
{
public:
    // Answers arrive as deliver(hits) on the receiver's thread, while the
    // receiver lives; a catalogue that cannot be read answers with no files.
    using Deliver = std::function<void(const QString& typed, const std::vector<QuickHit>& hits)>;

    // The receiver owns the worker: it outlives the thread, which its
    // destructor ends.
    QuickSearchWorker(QString catalogPath, QObject* receiver, Deliver deliver);
    ~QuickSearchWorker();
    QuickSearchWorker(const QuickSearchWorker&) = delete;
    QuickSearchWorker& operator=(const QuickSearchWorker&) = delete;

    void request(const QString& typed);
    // Nothing asked so far is answered any more.
    void cancel();

private:
    void run();
    // Posts the answer unless a newer request came meanwhile.
    void deliver(unsigned long long generation, const QString& typed,
                 const std::vector<QuickHit>& hits);

    const QString m_catalogPath;
    QObject* m_receiver;
    Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<QString> m_waiting;
    bool m_stopping = false;
    // Raised by every request and cancel; a query of an older one gives up.
    std::atomic<unsigned long long> m_generation{0};
    std::thread m_thread;
};
