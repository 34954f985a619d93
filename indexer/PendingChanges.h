#pragma once

#include "indexer/LiveWatcher.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The live changes waiting to be handled, each path once. A path is due once
// it has been quiet for the settle delay, so a file being written is read
// once, when its writer pauses; one written without a pause (a log) is read
// at the latest kLongestWait after its first change. Time is passed in.
class PendingChanges
{
public:
    using Clock = std::chrono::steady_clock;
    using Kind = LiveWatcher::Change::Kind;
    static constexpr std::chrono::seconds kLongestWait{30};

    // change is no Overflow (the caller rescans for that).
    void add(const LiveWatcher::Change& change, Clock::time_point now,
             std::chrono::milliseconds settle);
    // Takes the paths due at now, or every path when all is set, in path order.
    std::vector<std::pair<std::string, Kind>> takeDue(Clock::time_point now, bool all);
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }

private:
    struct Entry
    {
        Kind kind;
        Clock::time_point due;
        Clock::time_point latest; // due at the latest, however often it changes
    };
    std::map<std::string, Entry> m_entries;
};
