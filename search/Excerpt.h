#pragma once

#include <QString>

#include <string_view>
#include <vector>

// One thing a search looked for: a phrase of one or more words, or (prefix)
// words whose last one only has to start so ("repo*").
struct ExcerptTerm
{
    QString words;
    bool prefix = false;
};

// The passage of a file's text that shows why a search found it: about
// kWidth characters around the best place (where the most terms stand close
// together, else the first place of the first term found), cut between words,
// every term's occurrences in bold, everything else escaped for HTML. Plain
// C++ over the catalogue's tokenizer, so a word is what the search took for
// one (case, accents, characters of unspaced scripts).
namespace Excerpt {

inline constexpr int kWidth = 200;
// How far past the first match a better place is looked for: the text of a
// large file is not read to its end for a page of excerpts.
inline constexpr size_t kSearchReach = 64u << 10;

// Empty when the text holds none of the terms.
QString html(std::string_view text, const std::vector<ExcerptTerm>& terms);

} // namespace Excerpt
