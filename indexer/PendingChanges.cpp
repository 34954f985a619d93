/*
 * Reads the settle delay and flood threshold, then keeps one entry per changed path. Each new
 * change pushes the entry's due time back, but never past a latest time fixed at the path's first
 * change.
 */
#include "indexer/PendingChanges.h"

#include "indexer/IndexParameters.h"

#include <algorithm>

PendingRules PendingRules::from(const IndexParameters& parameters)
{
    // The value is capped at 600 tenths, one minute; 25 gives 2,500 ms.
    return {std::chrono::milliseconds(
                100 * std::min<std::uint32_t>(parameters.value("FilterDelayInterval"), 600)),
            std::max<std::size_t>(parameters.value("FilterRemainingThreshold"), 1)};
}

void PendingChanges::add(const LiveWatcher::Change& change, Clock::time_point now)
{
    const auto [it, added] = m_entries.try_emplace(change.path);
    Entry& entry = it->second;
    if (added) {
        entry.kind = change.kind;
        // latest is kLongestWait after the first change, or the settle delay if that is longer. A
        // settle of 60 s then still gives one full quiet period.
        entry.latest = now + std::max<Clock::duration>(m_rules.settle, kLongestWait);
    } else if (entry.kind != Kind::FolderAdded || change.kind == Kind::Removed) {
        // A folder that appeared stays one to walk even if it changes again.
        entry.kind = change.kind;
    }
    entry.due = std::min(now + m_rules.settle, entry.latest);
}

std::vector<std::pair<std::string, PendingChanges::Kind>>
PendingChanges::takeDue(Clock::time_point now)
{
    // When flooded, every entry is taken whatever its due time; the map yields them in path order.
    const bool all = flooded();
    std::vector<std::pair<std::string, Kind>> due;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!all && it->second.due > now) {
            ++it;
            continue;
        }
        due.emplace_back(it->first, it->second.kind);
        it = m_entries.erase(it);
    }
    return due;
}
