#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The catalogue's index keeps no copy of the text, so taking a file out of it
// needs the words it was indexed with. The index only looks at which folded
// words a file had and how many, not where, so this keeps each folded word
// once (sorted, which packs well) and the number of words the file had, as a
// word list (WordTokenizer::wordList): a fraction of the text's size, enough
// to remove it, and tokenized to exactly those words whatever the words
// around them were when the text was indexed.
class IndexedWords
{
public:
    // What to keep for text, compressed: its word list, or the text itself
    // when that is shorter.
    QByteArray pack(std::string_view text);
    // The text to hand back to the index on removal; nothing for a damaged value.
    static std::optional<std::string> unpack(const QByteArray& packed);

    // The removal text itself; nothing when no word list can stand for the text.
    std::optional<std::string> removalText(std::string_view text);

private:
    // Calls visit(sorted distinct folded words, word count) once.
    template <typename Visit> void visitDistinct(std::string_view text, Visit visit);
};
