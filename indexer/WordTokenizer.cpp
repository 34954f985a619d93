#include "indexer/WordTokenizer.h"

#include "indexer/WordCharacters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>

namespace {

using WordCharacters::Character;
using WordCharacters::characterOf;
using WordCharacters::decode;
using WordCharacters::isNfc;
using WordCharacters::Kind;
using WordCharacters::kMark;
using WordCharacters::kSeparator;
using WordCharacters::kUnspaced;
using WordCharacters::kWord;
using WordCharacters::nfcOf;

// What an ASCII byte is to the tokenizer, taken from the character table
// once: a run of plain word bytes between separators is one word, folded a
// byte at a time, with no decoding or run state (most words of most texts).
struct AsciiBytes
{
    std::array<char, 128> wordFold{}; // the folded byte of a one-byte word character, else 0
    std::array<bool, 128> separator{};
    AsciiBytes()
    {
        for (char32_t c = 1; c < 128; ++c) {
            const Character character = characterOf(c);
            separator[c] = character.kind == kSeparator;
            if (character.kind == kWord && character.fold.size() == 1 &&
                static_cast<unsigned char>(character.fold[0]) < 128)
                wordFold[c] = character.fold[0];
        }
    }
};

const AsciiBytes& asciiBytes()
{
    static const AsciiBytes bytes;
    return bytes;
}

// Cuts one run of word characters (no separator inside) into tokens.
class RunTokens
{
public:
    RunTokens(WordTokenizer::Purpose purpose, void* context, WordTokenizer::Sink sink)
        : m_purpose(purpose), m_context(context), m_sink(sink)
    {}

    // run holds only word characters; offset is where it starts in the text,
    // limit where it ends there (a run normalized since may be longer).
    int take(std::string_view run, int offset, int limit)
    {
        m_start = m_end = offset;
        m_runEnd = limit;
        for (size_t at = 0; at < run.size();) {
            const auto [c, length] = decode(run, at);
            const Character character = characterOf(c);
            const int start = offset + static_cast<int>(at);
            at += static_cast<size_t>(length);
            const int end = offset + static_cast<int>(at);
            Kind kind = character.kind;
            if (kind == kMark)
                kind = m_segment == kUnspaced ? kUnspaced : kWord;
            if (kind != m_segment)
                if (const int rc = flush())
                    return rc;
            if (kind == kWord) {
                if (m_word.empty())
                    m_start = start;
                m_word += character.fold;
                m_end = end;
            } else if (character.kind == kMark) {
                m_unit.text += character.fold;
                m_unit.end = end;
            } else if (!character.fold.empty()) {
                if (const int rc = completeUnit())
                    return rc;
                m_unit = {std::string(character.fold), start, end};
            }
            m_segment = kind;
        }
        return flush();
    }

private:
    // One character and the marks it carries.
    struct Unit
    {
        std::string text;
        int start = 0;
        int end = 0;
    };

    int emit(std::string_view text, bool colocated, int start, int end)
    {
        if (text.empty())
            return 0;
        return m_sink(m_context, {text, colocated, start, std::min(end, m_runEnd)});
    }

    // The unit being read is complete: it makes a pair with the one before.
    int completeUnit()
    {
        if (m_unit.text.empty())
            return 0;
        int rc = 0;
        if (m_units > 0) {
            m_pair.assign(m_previous.text).append(m_unit.text);
            rc = emit(m_pair, false, m_previous.start, m_unit.end);
        }
        ++m_units;
        std::swap(m_previous, m_unit);
        m_unit.text.clear();
        return rc;
    }

    int flush()
    {
        int rc = 0;
        if (m_segment == kWord) {
            rc = emit(m_word, false, m_start, m_end);
            m_word.clear();
        } else if (m_segment == kUnspaced) {
            rc = completeUnit();
            // A lone character is a word; the last of a run is one too, at
            // the place of its pair, for the prefix search of one character.
            if (rc == 0 && m_units == 1)
                rc = emit(m_previous.text, false, m_previous.start, m_previous.end);
            else if (rc == 0 && m_units > 1 && m_purpose == WordTokenizer::Purpose::Document)
                rc = emit(m_previous.text, true, m_previous.start, m_previous.end);
            m_units = 0;
            m_unit.text.clear();
        }
        m_segment = kSeparator;
        return rc;
    }

    WordTokenizer::Purpose m_purpose;
    void* m_context;
    WordTokenizer::Sink m_sink;
    Kind m_segment = kSeparator;
    std::string m_word;
    int m_start = 0;
    int m_end = 0;
    int m_runEnd = 0;
    Unit m_unit;        // being read
    Unit m_previous;    // the last one complete
    size_t m_units = 0; // complete in this run
    std::string m_pair;
};

struct ParsedList
{
    size_t count = 0;
    std::string_view words; // each word after a mark
};

std::optional<ParsedList> parseList(std::string_view list)
{
    if (list.empty() || list.front() != WordTokenizer::kWordListMark)
        return std::nullopt;
    list.remove_prefix(1);
    ParsedList parsed;
    const auto [end, error] = std::from_chars(list.data(), list.data() + list.size(), parsed.count);
    if (error != std::errc() || end == list.data() || parsed.count > WordTokenizer::kMaxListCount)
        return std::nullopt;
    parsed.words = list.substr(static_cast<size_t>(end - list.data()));
    // Each word after one mark, none empty; words when and only when counted.
    if (parsed.words.empty() != (parsed.count == 0))
        return std::nullopt;
    for (size_t at = 0; at < parsed.words.size(); ++at) {
        // Control characters are in no word the tokenizer makes; the index
        // takes a word holding a zero byte for damage.
        if (static_cast<unsigned char>(parsed.words[at]) < 0x20)
            return std::nullopt;
        if (parsed.words[at] != WordTokenizer::kWordListMark)
            continue;
        if (at + 1 == parsed.words.size() || parsed.words[at + 1] == WordTokenizer::kWordListMark)
            return std::nullopt;
    }
    if (!parsed.words.empty() && parsed.words.front() != WordTokenizer::kWordListMark)
        return std::nullopt;
    return parsed;
}

int tokenizeList(const ParsedList& list, void* context, WordTokenizer::Sink sink)
{
    const auto forEachWord = [&list](auto visit) {
        for (std::string_view rest = list.words; !rest.empty();) {
            rest.remove_prefix(1);
            const size_t next = std::min(rest.find(WordTokenizer::kWordListMark), rest.size());
            if (const int rc = visit(rest.substr(0, next)))
                return rc;
            rest.remove_prefix(next);
        }
        return 0;
    };
    // The shortest word stands first and for the rest of the count: a long
    // word repeated would cost the index its length at every repeat.
    std::string_view shortest;
    forEachWord([&](std::string_view word) {
        if (shortest.empty() || word.size() < shortest.size())
            shortest = word;
        return 0;
    });
    if (shortest.empty())
        return 0;
    if (const int rc = sink(context, {shortest, false, 0, 0}))
        return rc;
    bool skipped = false;
    if (const int rc = forEachWord([&](std::string_view word) {
            if (!skipped && word.data() == shortest.data()) {
                skipped = true;
                return 0;
            }
            return sink(context, {word, true, 0, 0});
        }))
        return rc;
    for (size_t i = 1; i < list.count; ++i)
        if (const int rc = sink(context, {shortest, false, 0, 0}))
            return rc;
    return 0;
}

} // namespace

int WordTokenizer::tokenize(std::string_view text, Purpose purpose, void* context, Sink sink)
{
    if (purpose == Purpose::Document)
        if (const std::optional<ParsedList> list = parseList(text))
            return tokenizeList(*list, context, sink);
    return tokenizeText(text, purpose, context, sink);
}

int WordTokenizer::tokenizeText(std::string_view text, Purpose purpose, void* context, Sink sink)
{
    RunTokens tokens(purpose, context, sink);
    const AsciiBytes& ascii = asciiBytes();
    std::string word;
    for (size_t at = 0; at < text.size();) {
        // Runs of ASCII letters and digits, most words of most texts, are
        // lower-cased as they are; other runs go through the table.
        size_t end = at;
        word.clear();
        while (end < text.size() && static_cast<unsigned char>(text[end]) < 128 &&
               ascii.wordFold[static_cast<unsigned char>(text[end])] != 0)
            word += ascii.wordFold[static_cast<unsigned char>(text[end++])];
        if (end > at &&
            (end == text.size() || (static_cast<unsigned char>(text[end]) < 128 &&
                                    ascii.separator[static_cast<unsigned char>(text[end])]))) {
            if (const int rc =
                    sink(context, {word, false, static_cast<int>(at), static_cast<int>(end)}))
                return rc;
            at = end;
            continue;
        }
        const auto [c, length] = decode(text, at);
        if (characterOf(c).kind == kSeparator) {
            at += static_cast<size_t>(length);
            continue;
        }
        const size_t start = at;
        bool check = false; // whether the run may not be in composed form
        while (at < text.size()) {
            const auto [next, nextLength] = decode(text, at);
            const Character character = characterOf(next);
            if (character.kind == kSeparator)
                break;
            check = check || character.mayCompose;
            at += static_cast<size_t>(nextLength);
        }
        const std::string_view run = text.substr(start, at - start);
        const int limit = static_cast<int>(at);
        const int rc = !check || isNfc(run)
                           ? tokens.take(run, static_cast<int>(start), limit)
                           : tokens.take(nfcOf(run), static_cast<int>(start), limit);
        if (rc)
            return rc;
    }
    return 0;
}

std::string WordTokenizer::wordList(const std::vector<std::string_view>& words, size_t count)
{
    std::string list(1, kWordListMark);
    list += std::to_string(words.empty() ? 0 : count);
    for (const std::string_view word : words) {
        list += kWordListMark;
        list += word;
    }
    return list;
}

bool WordTokenizer::isWordList(std::string_view list)
{
    return parseList(list).has_value();
}

bool WordTokenizer::isLoneUnspacedCharacter(std::string_view text)
{
    int tokens = 0;
    bool unspaced = false;
    tokenize(text, Purpose::Query, [&](const Token& token) {
        ++tokens;
        const auto [c, length] = decode(token.text, 0);
        unspaced = characterOf(c).kind == kUnspaced;
        // One character and its marks.
        for (size_t at = static_cast<size_t>(length); at < token.text.size();) {
            const auto [next, nextLength] = decode(token.text, at);
            unspaced = unspaced && characterOf(next).kind == kMark;
            at += static_cast<size_t>(nextLength);
        }
        return 0;
    });
    return tokens == 1 && unspaced;
}
