#pragma once

#include <string>
#include <string_view>

// Lower case for the ASCII letters of names, extensions and markup heads;
// other bytes (UTF-8 included) stay as they are. Unlike std::tolower it is
// no locale-aware call per byte on the indexer's hottest paths.
constexpr char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string asciiLowered(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}
