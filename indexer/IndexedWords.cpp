#include "indexer/IndexedWords.h"

#include "indexer/AsciiCase.h"
#include "indexer/ExtractionLimits.h"
#include "indexer/WordTokenizer.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <memory_resource>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Among the ASCII bytes the tokenizer's word characters are the letters and
// digits; every other ASCII byte ends a word. Bytes of multi-byte characters
// are never ASCII, so a stretch between separators is tokenized on its own
// exactly as within the whole text.
enum ByteClass : uint8_t
{
    kSeparator,
    kAsciiWordByte,
    kOtherByte
};
constexpr std::array<ByteClass, 256> kByteClass = [] {
    std::array<ByteClass, 256> classes{};
    for (int byte = 0; byte < 256; ++byte)
        classes[byte] = byte >= 0x80 ? kOtherByte
                        : (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                                (byte >= '0' && byte <= '9')
                            ? kAsciiWordByte
                            : kSeparator;
    return classes;
}();

// A word's hash, eight bytes at a time (most words fit in one step), mixed
// with a seed of the process: a crafted file cannot pile its words onto one
// run of slots without knowing it.
uint64_t hashOf(std::string_view word, uint64_t seed)
{
    constexpr uint64_t kFactor = 0x9e3779b97f4a7c15ull;
    uint64_t hash = (seed ^ word.size()) * kFactor;
    size_t at = 0;
    for (; at + 8 <= word.size(); at += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, word.data() + at, 8);
        hash = (hash ^ chunk) * kFactor;
        hash ^= hash >> 32;
    }
    uint64_t tail = 0;
    for (size_t shift = 0; at < word.size(); ++at, shift += 8)
        tail |= uint64_t{static_cast<unsigned char>(word[at])} << shift;
    hash ^= tail;
    // The finalizer of MurmurHash3: every bit of the input reaches the low bits.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

uint64_t processSeed()
{
    static const uint64_t seed = [] {
        std::random_device random;
        return (uint64_t{random()} << 32) ^ random();
    }();
    return seed;
}

// Equal words: most are a few bytes long, shorter than the call to memcmp.
bool sameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t at = 0; at < a.size(); ++at)
        if (a[at] != b[at])
            return false;
    return true;
}

// The distinct words of one file, by open addressing. Most words of a text
// are repeats: the standard containers' hashing and node per word cost more
// than the rest of the work together.
class WordSet
{
public:
    WordSet() : m_slots(1024), m_seed(processSeed()) {}

    // Adds a word not seen before as keep(word) gives it, a view that must
    // outlive the set. An empty word (a lone combining mark folds to one) is
    // left out: it cannot be written back, and the padding stands in for it.
    template <typename Keep> void insert(std::string_view word, Keep keep)
    {
        if (word.empty())
            return;
        const uint64_t hash = hashOf(word, m_seed);
        size_t at = slotOf(hash);
        for (; !m_slots[at].word.empty(); at = (at + 1) & (m_slots.size() - 1))
            if (m_slots[at].hash == hash && sameWord(m_slots[at].word, word))
                return;
        m_slots[at] = {keep(word), hash};
        if (++m_size * 2 > m_slots.size())
            grow();
    }

    std::vector<std::string_view> words() const
    {
        std::vector<std::string_view> words;
        words.reserve(m_size);
        for (const Slot& slot : m_slots)
            if (!slot.word.empty())
                words.push_back(slot.word);
        return words;
    }

private:
    struct Slot
    {
        std::string_view word;
        uint64_t hash = 0;
    };

    size_t slotOf(uint64_t hash) const { return hash & (m_slots.size() - 1); }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.word.empty())
                continue;
            size_t at = slotOf(slot.hash);
            while (!m_slots[at].word.empty())
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    const uint64_t m_seed;
    size_t m_size = 0;
};

// Sorted, the list packs well.
std::vector<std::string_view> sortedWords(const WordSet& distinct)
{
    std::vector<std::string_view> words = distinct.words();
    std::sort(words.begin(), words.end());
    return words;
}

// A packed value is a word list (WordTokenizer::wordList), or this mark and
// the text itself when that is shorter.
constexpr char kPackedText = 't';

} // namespace

template <typename Visit> void IndexedWords::visitDistinct(std::string_view text, Visit visit)
{
    // The words of one file live in one arena, given back whole at the end.
    std::pmr::monotonic_buffer_resource arena(64 * 1024);
    WordSet distinct;
    size_t count = 0;
    const auto same = [](std::string_view word) {
        return word;
    };
    const auto copied = [&](std::string_view word) {
        char* copy = static_cast<char*>(arena.allocate(word.size(), 1));
        std::copy(word.begin(), word.end(), copy);
        return std::string_view(copy, word.size());
    };
    const auto add = [&](const WordTokenizer::Token& token) {
        // A word at the place of the one before adds to the index's words, not to its count.
        if (!token.colocated)
            ++count;
        distinct.insert(token.text, copied);
        return 0;
    };
    // A word list stands for its words, whatever bytes it holds.
    if (!text.empty() && text.front() == WordTokenizer::kWordListMark) {
        WordTokenizer::tokenize(text, WordTokenizer::Purpose::Document, add);
        visit(sortedWords(distinct), count);
        return;
    }
    // An ASCII word is what the tokenizer makes of it, lower-cased: it is
    // folded into a copy of the text as it is scanned. Only stretches
    // with other bytes go through the tokenizer, their new words copied out.
    const std::unique_ptr<char[]> folded(new char[text.size()]);
    for (size_t at = 0; at < text.size();) {
        if (kByteClass[static_cast<unsigned char>(text[at])] == kSeparator) {
            ++at;
            continue;
        }
        const size_t start = at;
        bool ascii = true;
        for (; at < text.size(); ++at) {
            const ByteClass byteClass = kByteClass[static_cast<unsigned char>(text[at])];
            if (byteClass == kSeparator)
                break;
            ascii = ascii && byteClass == kAsciiWordByte;
            folded[at] = asciiLower(text[at]);
        }
        if (ascii) {
            ++count;
            const std::string_view word(folded.get() + start, at - start);
            distinct.insert(word, same);
        } else {
            WordTokenizer::tokenizePart(text.substr(start, at - start), add);
        }
    }
    visit(sortedWords(distinct), count);
}

namespace {

// The largest packed value a file can need: a file's text is cut at the
// extraction limit, and its word list is never kept when the text is shorter.
// Anything larger is damage, refused before it is allocated.
constexpr size_t kMaxUnpackedBytes = 4 * ExtractionLimits{}.maxTextBytes;

QByteArray compressed(std::string_view payload)
{
    // The fastest level: a sorted list of distinct words gains little from more effort.
    return qCompress(reinterpret_cast<const uchar*>(payload.data()),
                     static_cast<qsizetype>(payload.size()), 1);
}

} // namespace

std::optional<std::string> IndexedWords::removalText(std::string_view text)
{
    std::optional<std::string> removal;
    visitDistinct(text, [&](const std::vector<std::string_view>& words, size_t count) {
        if (count <= WordTokenizer::kMaxListCount)
            removal = WordTokenizer::wordList(words, count);
    });
    return removal;
}

QByteArray IndexedWords::pack(std::string_view text)
{
    std::optional<std::string> payload = removalText(text);
    if (!payload || payload->size() > text.size() + 1) {
        payload.emplace(1, kPackedText);
        *payload += text;
    }
    return compressed(*payload);
}

std::optional<std::string> IndexedWords::unpack(const QByteArray& packed)
{
    // qUncompress allocates the size the value declares up front, and gives
    // an empty array for damaged input; a packed value is never empty inside.
    if (packed.size() < 4 || qFromBigEndian<quint32>(packed.constData()) > kMaxUnpackedBytes + 1)
        return std::nullopt;
    const QByteArray payload = qUncompress(packed);
    if (payload.isEmpty())
        return std::nullopt;
    const std::string_view value(payload.constData(), static_cast<size_t>(payload.size()));
    if (value.front() == kPackedText)
        return std::string(value.substr(1));
    if (!WordTokenizer::isWordList(value))
        return std::nullopt;
    return std::string(value);
}
