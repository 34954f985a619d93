/*
 * Trims a byte count back so that a UTF-8 prefix never ends inside a multi-byte sequence.
 */
#include "indexer/Utf8Prefix.h"

#include <algorithm>

size_t utf8Prefix(std::string_view text, size_t maxBytes)
{
    const size_t end = std::min(text.size(), maxBytes);
    // The last character's lead byte, and whether all its bytes are there.
    size_t lead = end;
    // Steps back over at most four continuation bytes to find where the last sequence starts.
    while (lead > 0 && end - lead < 4 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xc0) == 0x80)
        --lead;
    if (lead == 0)
        return end == 0 || (static_cast<unsigned char>(text[0]) & 0xc0) != 0x80 ? end : 0;
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t length = first < 0x80             ? 1
                          : (first & 0xe0) == 0xc0 ? 2
                          : (first & 0xf0) == 0xe0 ? 3
                          : (first & 0xf8) == 0xf0 ? 4
                                                   : 1;
    // For "aé" (61 C3 A9) and maxBytes 2: lead stays 2, C3 means a 2-byte sequence, only 1 of its
    // bytes fits, so 1 is returned.
    return end - (lead - 1) < length ? lead - 1 : end;
}
