/*
 * Classifies each code point as a separator, a letter of a spaced or unspaced script, or a
 * combining mark, and works out its fold: NFKC case folding, then NFD, then dropping accents after
 * Latin, Greek and Common bases, then NFC. characterOf answers ASCII from a constant table. Every
 * other code point comes from CharacterTable, which builds the kind, fold and may-compose flag of
 * a whole 256-code-point block on first touch and keeps it for the table's life, so returned fold
 * views stay valid. decode turns UTF-8 into code points and rejects malformed bytes one at a time.
 * isNfc and nfcOf let callers check a run whose characters may not be composed and recompose it.
 */
#include "indexer/WordCharacters.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <vector>

using WordCharacters::Character;
using WordCharacters::Kind;
using WordCharacters::kInvalid;
using WordCharacters::kMark;
using WordCharacters::kSeparator;
using WordCharacters::kUnspaced;
using WordCharacters::kWord;

namespace {

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its magnitude; it expects a value no
// greater than 0x10ffff.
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

std::string utf8Of(const std::u16string& text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        UChar32 point;
        // U16_NEXT advances past a whole surrogate pair, so each step yields one code point.
        U16_NEXT(text.data(), at, text.size(), point);
        appendUtf8(out, static_cast<char32_t>(point));
    }
    return out;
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
    // Letters, digits and private-use characters make words, and combining marks attach to the
    // character before them. Every other general category, punctuation, spaces, symbols and
    // controls included, separates words.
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
    // Common covers characters of no particular script, so digits and symbols also lose the
    // accents that follow them.
    return script == USCRIPT_LATIN || script == USCRIPT_GREEK || script == USCRIPT_COMMON;
}

// Returns nullptr when ICU cannot supply the form; normalized then passes text through unchanged
// instead of failing.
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
    // Sized at four times the input plus slack so that one call usually suffices. On
    // U_BUFFER_OVERFLOW_ERROR, ICU reports the needed length and the call is repeated with exactly
    // that room.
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
    // Any other failure keeps the input as it was.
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
        // Surrogate pair: U+1F600 gives 0xd83d 0xde00.
        out += static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
    }
    return out;
}

std::u16string utf16Of(std::string_view run)
{
    std::u16string text;
    for (size_t at = 0; at < run.size();) {
        const auto [c, length] = WordCharacters::decode(run, at);
        text += utf16Of(c);
        at += static_cast<size_t>(length);
    }
    return text;
}

// What one character of a word becomes: compatibility mapping and full case
// folding, accents dropped, composed again.
std::string foldOf(char32_t c)
{
    static const UNormalizer2* const foldCase = normalizer(unorm2_getNFKCCasefoldInstance);
    static const UNormalizer2* const decompose = normalizer(unorm2_getNFDInstance);
    static const UNormalizer2* const compose = normalizer(unorm2_getNFCInstance);
    // Case folding comes first because it may expand or compose (ß to ss, ﬁ to fi). Its composed
    // output is then decomposed, so that accents stand as separate marks.
    const std::u16string decomposed = normalized(decompose, normalized(foldCase, utf16Of(c)));
    std::u16string kept;
    bool baseDropsAccents = true; // a mark alone is an accent without its letter
    for (size_t at = 0; at < decomposed.size();) {
        UChar32 point;
        U16_NEXT(decomposed.data(), at, decomposed.size(), point);
        const auto code = static_cast<char32_t>(point);
        // An accent is dropped only while the last base was Latin, Greek or Common. For example, é
        // becomes e + U+0301 and comes out as "e". Cyrillic й becomes и + U+0306, keeps the breve
        // and is composed back to й.
        if (isAccent(code) && baseDropsAccents)
            continue;
        // Only a base character resets the rule, so all the marks on one letter are either all
        // dropped or all kept.
        if (kindOf(code) != kMark) {
            UErrorCode error = U_ZERO_ERROR;
            baseDropsAccents = dropsAccents(uscript_getScript(point, &error));
        }
        kept += utf16Of(code);
    }
    const std::u16string composed = normalized(compose, kept);
    return utf8Of(composed);
}

// The kind and fold of every character, worked out a block of 256 at a time
// on first use: a text touches few blocks, and ICU's normalizers cost far
// more per character than a look-up.
class CharacterTable
{
public:
    // Data for the 256 code points that share all bits above the low 8. The folds are
    // concatenated, and offsets[i] and offsets[i+1] bound the fold of code point i, which is why
    // offsets holds 257 entries.
    struct Block
    {
        std::array<Kind, 256> kinds{};
        std::array<bool, 256> mayCompose{};
        std::array<uint16_t, 257> offsets{}; // of each fold in folds
        std::string folds;
    };

    // A function-local static: built once, thread-safely, on first use, and shared by all callers.
    static CharacterTable& instance()
    {
        static CharacterTable table;
        return table;
    }

    const Block& block(char32_t c)
    {
        // c must be at most 0x10ffff, which keeps the index below 0x1100; characterOf filters out
        // larger values before calling.
        const size_t index = c >> 8;
        // Lock-free fast path. The acquire load pairs with the release store below, so a block's
        // contents are visible before its pointer is.
        if (const Block* ready = m_blocks[index].load(std::memory_order_acquire))
            return *ready;
        const std::lock_guard lock(m_mutex);
        // Another thread may have built this block while this one waited for the mutex; under the
        // lock, a relaxed load suffices.
        if (const Block* ready = m_blocks[index].load(std::memory_order_relaxed))
            return *ready;
        auto made = std::make_unique<Block>();
        for (char32_t i = 0; i < 256; ++i) {
            // Walks the block from its base: for c = 0x00e9, the points run from 0x0000 to 0x00ff.
            const char32_t point = (c & ~char32_t{0xff}) | i;
            made->offsets[i] = static_cast<uint16_t>(made->folds.size());
            // decode rejects surrogates, so here they are separators with an empty fold.
            const bool surrogate = point >= 0xd800 && point <= 0xdfff;
            made->kinds[i] = surrogate ? kSeparator : kindOf(point);
            // True when the code point has a nonzero combining class or is not a definite yes for
            // NFC quick check; a run holding it must be checked with isNfc.
            made->mayCompose[i] =
                !surrogate && (u_getCombiningClass(static_cast<UChar32>(point)) != 0 ||
                               u_getIntPropertyValue(static_cast<UChar32>(point),
                                                     UCHAR_NFC_QUICK_CHECK) != UNORM_YES);
            // A separator keeps an empty fold: offsets[i] equals offsets[i+1].
            if (made->kinds[i] != kSeparator)
                made->folds += foldOf(point);
        }
        // The closing offset bounds the last fold; because offsets are uint16_t, a block's folds
        // must stay under 65536 bytes.
        made->offsets[256] = static_cast<uint16_t>(made->folds.size());
        m_blocks[index].store(made.get(), std::memory_order_release);
        // m_owned keeps every block alive until the table is destroyed, so the pointers in
        // m_blocks and the fold views returned by characterOf stay valid.
        return *m_owned.emplace_back(std::move(made));
    }

private:
    // One slot per 256 code points: 0x1100 × 256 = 0x110000 covers all of Unicode. Each slot stays
    // null until its block is built.
    std::array<std::atomic<const Block*>, 0x1100> m_blocks{};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Block>> m_owned;
};

} // namespace

namespace WordCharacters {

std::pair<char32_t, int> decode(std::string_view text, size_t at)
{
    // at must be below text.size(), since p[0] is read unchecked.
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
    // A truncated sequence, a bad continuation byte, an overlong form, a value beyond 0x10ffff or
    // a surrogate each give kInvalid with length 1, so the caller resumes at the next byte. For
    // example, C0 80 decodes to 0, which is below min 0x80.
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return {kInvalid, 1};
    return {value, length};
}

Character characterOf(char32_t c)
{
    // ASCII is answered without the table: only letters and digits are words, lower-cased through
    // kLower, whose static storage outlives the returned view.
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
    // kInvalid and any other value beyond Unicode is a separator with an empty fold; this also
    // keeps block() inside m_blocks.
    if (c > 0x10ffff)
        return {kSeparator, {}};
    const CharacterTable::Block& block = CharacterTable::instance().block(c);
    const size_t i = c & 0xff;
    // Slices code point i's fold out of the block's concatenated string between neighbouring
    // offsets.
    return {block.kinds[i],
            std::string_view(block.folds)
                .substr(block.offsets[i], block.offsets[i + 1] - block.offsets[i]),
            block.mayCompose[i]};
}

bool isNfc(std::string_view run)
{
    static const UNormalizer2* const compose = normalizer(unorm2_getNFCInstance);
    // Without an NFC normalizer a run counts as composed, since nfcOf could not change it anyway.
    if (!compose)
        return true;
    const std::u16string text = utf16Of(run);
    UErrorCode error = U_ZERO_ERROR;
    // An ICU error also counts as composed, so the caller keeps the run as it is.
    return unorm2_isNormalized(compose, text.data(), static_cast<int32_t>(text.size()), &error) ||
           U_FAILURE(error);
}

std::string nfcOf(std::string_view run)
{
    // The run is left unchanged if ICU has no NFC normalizer or normalization fails.
    static const UNormalizer2* const compose = normalizer(unorm2_getNFCInstance);
    const std::u16string text = utf16Of(run);
    const std::u16string composed = normalized(compose, text);
    return utf8Of(composed);
}

} // namespace WordCharacters
