#include "indexer/WordTokenizer.h"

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
std::pair<char32_t, int> decode(std::string_view text, size_t at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const size_t left = text.size() - at;
    if (p[0] < 0x80)
        return {p[0], 1};
    int length = 0;
    char32_t value = 0;
    char32_t min = 0;
    if ((p[0] & 0xe0) == 0xc0)
        length = 2, value = p[0] & 0x1f, min = 0x80;
    else if ((p[0] & 0xf0) == 0xe0)
        length = 3, value = p[0] & 0x0f, min = 0x800;
    else if ((p[0] & 0xf8) == 0xf0)
        length = 4, value = p[0] & 0x07, min = 0x10000;
    else
        return {kInvalid, 1};
    if (left < static_cast<size_t>(length))
        return {kInvalid, 1};
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return {kInvalid, 1};
        value = (value << 6) | (p[i] & 0x3f);
    }
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return {kInvalid, 1};
    return {value, length};
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

bool isUnspacedScript(char32_t c)
{
    // Script extensions: the prolonged sound mark and the iteration marks are
    // "common" by script, yet only written inside Japanese or Chinese.
    for (const UScriptCode script :
         {USCRIPT_HAN, USCRIPT_HIRAGANA, USCRIPT_KATAKANA, USCRIPT_HANGUL, USCRIPT_THAI,
          USCRIPT_LAO, USCRIPT_KHMER, USCRIPT_MYANMAR})
        if (uscript_hasScript(static_cast<UChar32>(c), script))
            return true;
    return false;
}

Kind kindOf(char32_t c)
{
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_PRIVATE_USE_CHAR:
        return isUnspacedScript(c) ? kUnspaced : kWord;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
        return kMark;
    default:
        return kSeparator;
    }
}

// The combining marks that are accents: dropped from Latin and Greek letters
// and when they stand alone. Other scripts' marks (Thai vowels, the Japanese
// voicing marks, Cyrillic й and ё) are letters of their own.
bool isAccent(char32_t c)
{
    return (c >= 0x300 && c <= 0x36f) || (c >= 0x1ab0 && c <= 0x1aff) ||
           (c >= 0x1dc0 && c <= 0x1dff) || (c >= 0x20d0 && c <= 0x20ff) ||
           (c >= 0xfe20 && c <= 0xfe2f);
}

bool dropsAccents(UScriptCode script)
{
    return script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_COMMON;
}

const UNormalizer2* normalizer(const UNormalizer2* (*instance)(UErrorCode*))
{
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* result = instance(&error);
    return U_SUCCESS(error) ? result : nullptr;
}

std::u16string normalized(const UNormalizer2* form, const std::u16string& text)
{
    if (!form)
        return text;
    std::u16string out(text.size() * 4 + 16, u'\0');
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = unorm2_normalize(form, text.data(), static_cast<int32_t>(text.size()),
                                      out.data(), static_cast<int32_t>(out.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(static_cast<size_t>(length));
        error = U_ZERO_ERROR;
        length = unorm2_normalize(form, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                  static_cast<int32_t>(out.size()), &error);
    }
    if (U_FAILURE(error))
        return text;
    out.resize(static_cast<size_t>(length));
    return out;
}

std::u16string utf16Of(char32_t c)
{
    std::u16string out;
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    }
    return out;
}

// What one character of a word becomes: compatibility mapping and full case
// folding, accents dropped, composed again.
std::string foldOf(char32_t c)
{
    static const UNormalizer2* const foldCase = normalizer(unorm2_getNFKCCasefoldInstance);
    static const UNormalizer2* const decompose = normalizer(unorm2_getNFDInstance);
    static const UNormalizer2* const compose = normalizer(unorm2_getNFCInstance);
    const std::u16string decomposed = normalized(decompose, normalized(foldCase, utf16Of(c)));
    std::u16string kept;
    bool baseDropsAccents = true; // a mark alone is an accent without its letter
    for (size_t at = 0; at < decomposed.size();) {
        UChar32 point;
        U16_NEXT(decomposed.data(), at, decomposed.size(), point);
        const auto code = static_cast<char32_t>(point);
        if (isAccent(code) && baseDropsAccents)
            continue;
        if (kindOf(code) != kMark) {
            UErrorCode error = U_ZERO_ERROR;
            baseDropsAccents = dropsAccents(uscript_getScript(point, &error));
        }
        kept += utf16Of(code);
    }
    const std::u16string composed = normalized(compose, kept);
    std::string out;
    for (size_t at = 0; at < composed.size();) {
        UChar32 point;
        U16_NEXT(composed.data(), at, composed.size(), point);
        appendUtf8(out, static_cast<char32_t>(point));
    }
    return out;
}

// The kind and fold of every character, worked out a block of 256 at a time
// on first use: a text touches few blocks, and ICU's normalizers cost far
// more per character than a look-up.
class CharacterTable
{
public:
    struct Block
    {
        std::array<Kind, 256> kinds{};
        std::array<bool, 256> mayCompose{};
        std::array<uint16_t, 257> offsets{}; // of each fold in folds
        std::string folds;
    };

    static CharacterTable& instance()
    {
        static CharacterTable table;
        return table;
    }

    const Block& block(char32_t c)
    {
        const size_t index = c >> 8;
        if (const Block* ready = m_blocks[index].load(std::memory_order_acquire))
            return *ready;
        const std::lock_guard lock(m_mutex);
        if (const Block* ready = m_blocks[index].load(std::memory_order_relaxed))
            return *ready;
        auto made = std::make_unique<Block>();
        for (char32_t i = 0; i < 256; ++i) {
            const char32_t point = (c & ~char32_t{0xff}) | i;
            made->offsets[i] = static_cast<uint16_t>(made->folds.size());
            const bool surrogate = point >= 0xd800 && point <= 0xdfff;
            made->kinds[i] = surrogate ? kSeparator : kindOf(point);
            made->mayCompose[i] =
                !surrogate && (u_getCombiningClass(static_cast<UChar32>(point)) != 0 ||
                               u_getIntPropertyValue(static_cast<UChar32>(point),
                                                     UCHAR_NFC_QUICK_CHECK) != UNORM_YES);
            if (made->kinds[i] != kSeparator)
                made->folds += foldOf(point);
        }
        made->offsets[256] = static_cast<uint16_t>(made->folds.size());
        m_blocks[index].store(made.get(), std::memory_order_release);
        return *m_owned.emplace_back(std::move(made));
    }

private:
    std::array<std::atomic<const Block*>, 0x1100> m_blocks{};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Block>> m_owned;
};

struct Character
{
    Kind kind;
    std::string_view fold;
    bool mayCompose = false; // a run holding it may not be in composed form
};

Character characterOf(char32_t c)
{
    if (c < 0x80) {
        static constexpr std::array<char, 128> kLower = [] {
            std::array<char, 128> lower{};
            for (int i = 0; i < 128; ++i)
                lower[i] = static_cast<char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
            return lower;
        }();
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        return {word ? kWord : kSeparator, std::string_view(&kLower[c], 1)};
    }
    if (c > 0x10ffff)
        return {kSeparator, {}};
    const CharacterTable::Block& block = CharacterTable::instance().block(c);
    const size_t i = c & 0xff;
    return {block.kinds[i],
            std::string_view(block.folds)
                .substr(block.offsets[i], block.offsets[i + 1] - block.offsets[i]),
            block.mayCompose[i]};
}

bool isNfc(std::string_view run)
{
    static const UNormalizer2* const compose = normalizer(unorm2_getNFCInstance);
    if (!compose)
        return true;
    std::u16string text;
    for (size_t at = 0; at < run.size();) {
        const auto [c, length] = decode(run, at);
        text += utf16Of(c);
        at += static_cast<size_t>(length);
    }
    UErrorCode error = U_ZERO_ERROR;
    return unorm2_isNormalized(compose, text.data(), static_cast<int32_t>(text.size()), &error) ||
           U_FAILURE(error);
}

std::string nfcOf(std::string_view run)
{
    static const UNormalizer2* const compose = normalizer(unorm2_getNFCInstance);
    std::u16string text;
    for (size_t at = 0; at < run.size();) {
        const auto [c, length] = decode(run, at);
        text += utf16Of(c);
        at += static_cast<size_t>(length);
    }
    const std::u16string composed = normalized(compose, text);
    std::string out;
    for (size_t at = 0; at < composed.size();) {
        UChar32 point;
        U16_NEXT(composed.data(), at, composed.size(), point);
        appendUtf8(out, static_cast<char32_t>(point));
    }
    return out;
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
    for (size_t at = 0; at < text.size();) {
        // Runs of ASCII letters and digits, most words of most texts, are
        // lower-cased as they are; other runs go through the table.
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
