#pragma once

#include <QString>

#include <string_view>

// The passage of a file's text that shows why a search found it: about
// kWidth characters around the first place the search text stands as a
// phrase, cut between words, its words in bold, everything else escaped for
// HTML. Plain C++ over the catalogue's tokenizer, so a word is what the search
// took for one (case, accents, characters of unspaced scripts).
namespace Excerpt {

inline constexpr int kWidth = 200;

// Empty when the text does not hold the phrase.
QString html(std::string_view text, const QString& phrase);

} // namespace Excerpt
