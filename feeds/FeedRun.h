#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class HandOverGate;

// The order in which the runs of one feed started.
struct RunOrder
{
    std::atomic<quint64> newest{0};
    // Held while a run writes the feed's cache.
    std::mutex writing;
};

// How a run reaches its view and its cache. show runs a function on the
// user-interface thread while the run waits; keep runs the cache write on the
// run's own thread. A run that is no longer its feed's newest does neither
// (FeedRun::handOvers). Tests call runs with atOnce(), which just runs both.
struct FeedHandOver
{
    using Step = std::function<void(const std::function<void()>&)>;
    Step show;
    Step keep;

    static FeedHandOver atOnce();
};

// One run of a feed as its worker sees it. Runs of one feed may overlap (a
// slow download overtaken by the next tick, Retrieve, Save); only the newest
// one changes what the panel shows or the cache holds, so an older run never
// mixes its items into a newer one's or brings back a language just changed.
class FeedRun
{
public:
    FeedRun(HandOverGate& gate, std::shared_ptr<RunOrder> order, quint64 number)
        : m_gate(gate), m_order(std::move(order)), m_number(number)
    {}

    // Runs fn on the user-interface thread while the worker waits, unless a
    // newer run of the feed has started by then: then nothing runs. Throws
    // what fn threw, and HandOverClosed when the feed has gone.
    void handOver(const std::function<void()>& fn);
    // Runs write on this thread unless a newer run has started. The writes of
    // one feed's runs never overlap, so the newest run's lands last.
    void writeIfNewest(const std::function<void()>& write);
    // handOver and writeIfNewest as a run body takes them; valid while this run lives.
    FeedHandOver handOvers();
    bool isNewest() const { return m_order->newest.load() == m_number; }
    const std::atomic<bool>* cancelFlag() const;

private:
    HandOverGate& m_gate;
    const std::shared_ptr<RunOrder> m_order;
    const quint64 m_number;
};
