/*
 * Keeps one word count per row as four little-endian bytes at offset (id mod 4096) × 4 of a
 * fixed-size chunk, and sums the varints of the index's own size record of a row. at and set share
 * that layout, so a count that set writes for an id is read back by at from the same chunk.
 */
#include "indexer/RowLengths.h"

#include <algorithm>
#include <limits>

std::uint32_t RowLengths::at(std::string_view chunk, long long id)
{
    // A chunk of any other size, or a negative id, reads as 0, the value for an unknown count.
    if (chunk.size() != kChunkBytes || id < 0)
        return 0;
    // For example, id 4100 falls in chunk 1, at byte (4100 % 4096) × 4 = 16.
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data()) +
                        static_cast<size_t>(id % kRowsPerChunk) * 4;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void RowLengths::set(std::string& chunk, long long id, std::uint32_t words)
{
    // A chunk of the wrong size is replaced by zeros, so every other row in it reads as unknown.
    if (chunk.size() != kChunkBytes)
        chunk.assign(kChunkBytes, '\0');
    const size_t at = static_cast<size_t>(id % kRowsPerChunk) * 4;
    for (size_t i = 0; i < 4; ++i)
        chunk[at + i] = static_cast<char>((words >> (8 * i)) & 0xff);
}

std::uint32_t RowLengths::fromDocsize(std::string_view record)
{
    // SQLite's varints: seven bits a byte, the most significant first, the
    // ninth byte whole.
    std::uint64_t total = 0;
    size_t i = 0;
    while (i < record.size()) {
        std::uint64_t value = 0;
        // Reads one varint; a record that ends in the middle of one still adds the bits read so
        // far.
        for (int length = 1; i < record.size(); ++length) {
            const auto byte = static_cast<unsigned char>(record[i++]);
            if (length == 9) {
                value = (value << 8) | byte;
                break;
            }
            value = (value << 7) | (byte & 0x7f);
            if ((byte & 0x80) == 0)
                break;
        }
        // Each value is capped at the 32-bit maximum before it is added, and the total is capped
        // again, so the result never wraps.
        total += std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max());
    }
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(total, std::numeric_limits<std::uint32_t>::max()));
}
