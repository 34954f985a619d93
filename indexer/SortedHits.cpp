#include "indexer/SortedHits.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// A step of the walk costs about an eighth of looking up, scoring and
// sorting one hit.
constexpr double kStepsPerHit = 8;
// Equal keys are scored one by one; a longer run is left to the sort.
constexpr size_t kMostTies = 4096;

} // namespace

long long SortedHits::highestId(const SqliteDb& db)
{
    SqliteStmt highest(db, "SELECT max(id) FROM files");
    return highest.step() ? highest.integer(0) : 0;
}

bool SortedHits::walkPays(const HitSet& hits, size_t limit)
{
    // Hits spread over the order: about span / hits steps find each one.
    const auto found = static_cast<double>(hits.size());
    return found > 0 && static_cast<double>(limit) * static_cast<double>(hits.span()) / found <=
                            kStepsPerHit * found;
}

std::optional<std::vector<long long>>
SortedHits::walk(const SqliteDb& db, const char* column, const HitSet& hits, size_t limit,
                 bool fromEnd, const std::function<double(long long)>& scoreOf)
{
    const std::string direction = fromEnd ? " DESC" : "";
    const std::string sql = "SELECT id, " + std::string(column) + " FROM files ORDER BY " + column +
                            direction + ", id" + direction;
    SqliteStmt files(db, sql.c_str());
    // Hits bunched at the far end of the order would make the walk read
    // every file: past this many steps the sort is cheaper.
    const auto budget = static_cast<long long>(kStepsPerHit * static_cast<double>(hits.size())) +
                        static_cast<long long>(limit);
    std::vector<long long> ids;
    std::vector<long long> equal; // hits of one key, in the walk's id order
    long long key = 0;
    std::vector<std::pair<double, long long>> scored;
    // Equal keys best first, then as walked: by lower id, or from the end
    // the exact reverse.
    const auto takeEqual = [&]() {
        if (equal.size() > 1) {
            scored.clear();
            for (const long long id : equal)
                scored.emplace_back(scoreOf(id), id);
            std::stable_sort(scored.begin(), scored.end(), [fromEnd](const auto& a, const auto& b) {
                return fromEnd ? a.first < b.first : a.first > b.first;
            });
            for (size_t i = 0; i < scored.size(); ++i)
                equal[i] = scored[i].second;
        }
        ids.insert(ids.end(), equal.begin(), equal.end());
        equal.clear();
    };
    long long steps = 0;
    while (files.step()) {
        if (++steps > budget)
            return std::nullopt;
        const long long id = files.integer(0);
        const long long value = files.integer(1);
        if (!equal.empty() && value != key) {
            takeEqual();
            if (ids.size() >= limit)
                break;
        }
        if (!hits.contains(id))
            continue;
        if (equal.empty())
            key = value;
        equal.push_back(id);
        if (equal.size() > kMostTies)
            return std::nullopt;
    }
    takeEqual();
    if (ids.size() > limit)
        ids.resize(limit);
    return ids;
}
