#include "indexer/PendingChanges.h"

#include <algorithm>

void PendingChanges::add(const LiveWatcher::Change& change, Clock::time_point now,
                         std::chrono::milliseconds settle)
{
    const auto [it, added] = m_entries.try_emplace(change.path);
    Entry& entry = it->second;
    if (added) {
        entry.kind = change.kind;
        entry.latest = now + std::max<Clock::duration>(settle, kLongestWait);
    } else if (entry.kind != Kind::FolderAdded || change.kind == Kind::Removed) {
        // A folder that appeared stays one to walk even if it changes again.
        entry.kind = change.kind;
    }
    entry.due = std::min(now + settle, entry.latest);
}

std::vector<std::pair<std::string, PendingChanges::Kind>>
PendingChanges::takeDue(Clock::time_point now, bool all)
{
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
