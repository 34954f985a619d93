#include "feeds/FeedRun.h"

#include "feeds/FeedsLog.h"
#include "feeds/HandOverGate.h"

void FeedRun::handOver(const std::function<void()>& fn)
{
    // Looked at on the user-interface thread, where new runs start: no run
    // can start between the look and the hand-over.
    m_gate.call([&] {
        if (isNewest())
            fn();
        else
            qCDebug(lcFeeds) << "a newer run has started: run" << m_number << "hands nothing over";
    });
}

void FeedRun::writeIfNewest(const std::function<void()>& write)
{
    std::lock_guard lock(m_order->writing);
    if (isNewest())
        write();
}

const std::atomic<bool>* FeedRun::cancelFlag() const
{
    return m_gate.cancelFlag();
}

FeedHandOver FeedRun::handOvers()
{
    return {[this](const std::function<void()>& fn) { handOver(fn); },
            [this](const std::function<void()>& write) {
                writeIfNewest(write);
            }};
}

FeedHandOver FeedHandOver::atOnce()
{
    const auto now = [](const std::function<void()>& fn) {
        fn();
    };
    return {now, now};
}
