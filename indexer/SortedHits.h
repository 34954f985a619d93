#pragma once

#include "indexer/Sqlite.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The files a search found, as one bit per file id up to the catalogue's
// highest: 125 kB for a million files, whatever the number of hits.
class HitSet
{
public:
    explicit HitSet(long long highestId) : m_bits(static_cast<size_t>(std::max(highestId, 0LL)) + 1)
    {}
    void add(long long id)
    {
        if (id >= 0 && static_cast<size_t>(id) < m_bits.size() &&
            !m_bits[static_cast<size_t>(id)]) {
            m_bits[static_cast<size_t>(id)] = true;
            ++m_size;
        }
    }
    bool contains(long long id) const
    {
        return id >= 0 && static_cast<size_t>(id) < m_bits.size() &&
               m_bits[static_cast<size_t>(id)];
    }
    long long size() const { return m_size; }
    // How many files the catalogue may hold: the ids the set can tell.
    long long span() const { return static_cast<long long>(m_bits.size()); }

private:
    std::vector<bool> m_bits;
    long long m_size = 0;
};

// The first hits of a search in the order of a column of the files table
// that has an index (size, mtime), read by walking that index from its start
// and keeping the files that are hits, instead of looking up and sorting
// every hit. Pays when the hits are many: a word in most files finds its
// first page within a few hundred steps.
namespace SortedHits {

// A search's highest file id, the span of its HitSet.
long long highestId(const SqliteDb& db);

// Whether walking is likely cheaper than sorting hits.size() hits for the
// first limit of them.
bool walkPays(const HitSet& hits, size_t limit);

// The first limit hits ascending by column, equal keys best score first and
// then by lower id; from the end, the exact reverse of that order. scoreOf
// scores a hit (asked only where keys are equal). Empty when the walk would
// cost more than sorting: too many steps past files that are not hits, or a
// run of equal keys too long to score one by one. Throws SqliteError.
std::optional<std::vector<long long>> walk(const SqliteDb& db, const char* column,
                                           const HitSet& hits, size_t limit, bool fromEnd,
                                           const std::function<double(long long)>& scoreOf);

} // namespace SortedHits
