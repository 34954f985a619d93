#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How many words each file's row holds (its name and its text together), as
// the full-text index counts them: what relevance needs of every hit beside
// its matches. The index keeps the count in a row of its own per file, one
// lookup per hit; the catalogue keeps a copy packed 4096 files to a blob of
// little-endian 32-bit counts (table lengths), so that ranking a word found
// in a million files reads 245 blobs. 0: not known.
namespace RowLengths {

constexpr long long kRowsPerChunk = 4096;
constexpr size_t kChunkBytes = kRowsPerChunk * 4;

inline long long chunkOf(long long id)
{
    return id / kRowsPerChunk;
}
// The count of id in a chunk; 0 for a chunk of the wrong size.
std::uint32_t at(std::string_view chunk, long long id);
// chunk is made whole (zeros) first when it is not.
void set(std::string& chunk, long long id, std::uint32_t words);
// The total of the index's own size record of a row (one varint per column).
std::uint32_t fromDocsize(std::string_view record);

} // namespace RowLengths
