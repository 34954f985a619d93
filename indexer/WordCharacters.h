#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

// What a character is to the catalogue's words: a separator, a letter of a
// script written with or without blanks, or a mark that belongs to the
// character before it, and what it folds to.
namespace WordCharacters {

enum Kind : uint8_t
{
    kSeparator,
    kWord,     // of a script written with blanks between words
    kUnspaced, // of a script written without them
    kMark,     // belongs to the character before it
};

constexpr char32_t kInvalid = 0xffffffff;

// The code point at text[at] and its length; kInvalid and 1 for a byte that
// starts no valid sequence.
std::pair<char32_t, int> decode(std::string_view text, size_t at);

struct Character
{
    Kind kind;
    std::string_view fold;
    bool mayCompose = false; // a run holding it may not be in composed form
};

Character characterOf(char32_t c);

// Whether a run of word characters is in composed form, and that form.
bool isNfc(std::string_view run);
std::string nfcOf(std::string_view run);

} // namespace WordCharacters
