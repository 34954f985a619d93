#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// How the catalogue cuts text into words, for indexing and for queries alike.
// A word is a run of letters, digits, marks and private-use characters, folded
// with full Unicode case folding and compatibility mappings ("STRASSE",
// "Straße" and "strasse" are one word; so are "ﬁ" and "fi"), with accents
// dropped from Latin and Greek letters. Scripts written without blanks
// (Chinese, Japanese, Korean, Thai, Lao, Khmer, Myanmar) give overlapping
// pairs of characters, so that any word inside a run is found, whatever the
// words around it; the last character of a run is indexed on its own as well
// (at the pair's place), so that one character is found as a prefix.
class WordTokenizer
{
public:
    enum class Purpose
    {
        Document, // indexing or removing a text
        Query,
    };

    struct Token
    {
        std::string_view text;
        // At the place of the token before it (adds nothing to the word count).
        bool colocated = false;
        int start = 0; // bytes of the text the token comes from
        int end = 0;
    };

    // Called for each token; a value other than 0 stops and is returned.
    using Sink = int (*)(void* context, const Token& token);

    // Invalid UTF-8 separates words. A whole document may be a word list (below).
    static int tokenize(std::string_view text, Purpose purpose, void* context, Sink sink);
    template <typename Visit>
    static int tokenize(std::string_view text, Purpose purpose, Visit&& visit)
    {
        return tokenize(text, purpose, contextOf(visit), sinkOf<Visit>());
    }
    // A stretch of a document between ASCII separators: tokenized as it is
    // within the whole, never as a word list.
    template <typename Visit> static int tokenizePart(std::string_view part, Visit&& visit)
    {
        return tokenizeText(part, Purpose::Document, contextOf(visit), sinkOf<Visit>());
    }

    // A text that stands for a list of words already folded: indexed, it
    // gives the shortest word, the others at its place, then the shortest
    // again up to count words. What removing a file from the index needs:
    // its distinct words and how many it had. It starts with a byte that UTF-8 text never
    // holds; a text that starts so and is not such a list is tokenized as text.
    static constexpr char kWordListMark = '\xff';
    // words must not be empty when count is not 0, nor hold the mark.
    static std::string wordList(const std::vector<std::string_view>& words, size_t count);
    // Whether list is a word list as wordList makes them.
    static bool isWordList(std::string_view list);
    // The most words a list may stand for: as many as the longest text a file
    // can give has bytes. A list of more is tokenized as text, so that no
    // file can make the index count billions of words.
    static constexpr size_t kMaxListCount = size_t{8} << 20;

    // Whether the text is a single character of a script written without
    // blanks: indexed only as the first of a pair, it is looked for as a prefix.
    static bool isLoneUnspacedCharacter(std::string_view text);

private:
    static int tokenizeText(std::string_view text, Purpose purpose, void* context, Sink sink);
    template <typename Visit> static void* contextOf(Visit& visit)
    {
        return const_cast<void*>(static_cast<const void*>(&visit));
    }
    template <typename Visit> static Sink sinkOf()
    {
        return [](void* context, const Token& token) -> int {
            return (*static_cast<std::remove_reference_t<Visit>*>(context))(token);
        };
    }
};
