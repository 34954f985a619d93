#pragma once

#include "indexer/LiveWatcher.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct IndexParameters;

// How long a changed path waits, and how many waiting paths make a flood.
struct PendingRules
{
    std::chrono::milliseconds settle{0};
    std::size_t floodAt = 1;

    // FilterDelayInterval (tenths of a second, at most a minute) and
    // FilterRemainingThreshold (at least one) of the parameter file.
    static PendingRules from(const IndexParameters& parameters);
};

// The live changes waiting to be handled, each path once. A path is due once
// it has been quiet for the settle delay, so a file being written is read
// once, when its writer pauses; one written without a pause (a log) is read
// at the latest kLongestWait after its first change. When floodAt paths wait,
// every one is due at once. Time is passed in.
class PendingChanges
{
public:
    using Clock = std::chrono::steady_clock;
    using Kind = LiveWatcher::Change::Kind;
    static constexpr std::chrono::seconds kLongestWait{30};

    void setRules(const PendingRules& rules) { m_rules = rules; }
    // change is no Overflow (the caller rescans for that).
    void add(const LiveWatcher::Change& change, Clock::time_point now);
    // So many paths wait that they are handled at once, whatever else the
    // service would wait for.
    bool flooded() const { return m_entries.size() >= m_rules.floodAt; }
    // Takes the paths due at now, every path when flooded, in path order.
    std::vector<std::pair<std::string, Kind>> takeDue(Clock::time_point now);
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
    PendingRules m_rules;
    std::map<std::string, Entry> m_entries;
};
