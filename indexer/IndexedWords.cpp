#include "indexer/IndexedWords.h"

#include "indexer/AsciiCase.h"
#include "indexer/ExtractionLimits.h"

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

template <typename Visit> struct TokenizeContext
{
    Visit& visit;
};

template <typename Visit>
int onToken(void* context, int flags, const char* token, int size, int, int)
{
    // Colocated tokens (synonyms) add no word to the count; unicode61 makes none.
    if (!(flags & FTS5_TOKEN_COLOCATED))
        static_cast<TokenizeContext<Visit>*>(context)->visit(
            std::string_view(token, static_cast<size_t>(size)));
    return SQLITE_OK;
}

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

// The kinds of packed value: the distinct words with the number of padding
// words, or the text itself.
constexpr char kPackedWords = 'w';
constexpr char kPackedText = 't';

} // namespace

IndexedWords::IndexedWords()
{
    if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error("cannot open an in-memory database");
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT fts5(?1)", -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    void* userData = nullptr;
    const char* arguments[] = {"remove_diacritics", "2"};
    if (!api || api->xFindTokenizer(api, kTokenizerName, &userData, &m_api) != SQLITE_OK ||
        m_api.xCreate(userData, arguments, 2, &m_tokenizer) != SQLITE_OK) {
        sqlite3_close(m_db);
        throw std::runtime_error("the SQLite library has no FTS5 unicode61 tokenizer");
    }
}

IndexedWords::~IndexedWords()
{
    if (m_tokenizer)
        m_api.xDelete(m_tokenizer);
    sqlite3_close(m_db);
}

template <typename Visit> void IndexedWords::tokenize(std::string_view text, Visit visit)
{
    TokenizeContext<Visit> context{visit};
    // Larger texts are cut by the extractors long before this.
    const int size = static_cast<int>(std::min<size_t>(text.size(), 0x7fffffff));
    m_api.xTokenize(m_tokenizer, &context, FTS5_TOKENIZE_DOCUMENT, text.data(), size,
                    &onToken<Visit>);
}

template <typename Visit> void IndexedWords::visitDistinct(std::string_view text, Visit visit)
{
    // The words of one file live in one arena, given back whole at the end.
    std::pmr::monotonic_buffer_resource arena(64 * 1024);
    WordSet distinct;
    size_t count = 0;
    // An ASCII word is what the tokenizer makes of it, lower-cased: it is
    // folded into a copy of the text as it is scanned. Only stretches
    // with other bytes go through the tokenizer, their new words copied out.
    const std::unique_ptr<char[]> folded(new char[text.size()]);
    const auto same = [](std::string_view word) {
        return word;
    };
    const auto copied = [&](std::string_view word) {
        char* copy = static_cast<char*>(arena.allocate(word.size(), 1));
        std::copy(word.begin(), word.end(), copy);
        return std::string_view(copy, word.size());
    };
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
            tokenize(text.substr(start, at - start), [&](std::string_view word) {
                ++count;
                distinct.insert(word, copied);
            });
        }
    }
    std::vector<std::string_view> words = distinct.words();
    // Sorted, the list packs well.
    std::sort(words.begin(), words.end());
    visit(words, count);
}

bool IndexedWords::foldsBack(const std::vector<std::string_view>& words)
{
    // Each folded word must come back as itself, alone: otherwise the index
    // would be told to drop words it never had. A word of ASCII lower-case
    // letters and digits always does, so only the others are tokenized again.
    std::vector<std::string_view> others;
    std::string othersText;
    for (const std::string_view word : words) {
        if (std::all_of(word.begin(), word.end(),
                        [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }))
            continue;
        if (!othersText.empty())
            othersText += ' ';
        othersText += word;
        others.push_back(word);
    }
    size_t at = 0;
    bool same = true;
    tokenize(othersText, [&](std::string_view word) {
        same = same && at < others.size() && others[at] == word;
        ++at;
    });
    return same && at == others.size();
}

namespace {

// The largest packed value and removal text a file can need: the catalogue is
// given texts cut at the extraction limit, and folding lengthens a word by
// half at most. Anything larger is damage, refused before it is allocated.
constexpr size_t kMaxUnpackedBytes = 4 * ExtractionLimits{}.maxTextBytes;

std::string_view shortestOf(const std::vector<std::string_view>& words)
{
    return *std::min_element(
        words.begin(), words.end(),
        [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
}

// The size of the removal text: the words, then the shortest of them again
// for the padding; nothing when it would be larger than any file can need.
std::optional<size_t> removalSize(const std::vector<std::string_view>& words, size_t padding)
{
    if (words.empty())
        return padding == 0 ? std::optional<size_t>(0) : std::nullopt;
    const size_t step = shortestOf(words).size() + 1;
    if (padding > kMaxUnpackedBytes / step)
        return std::nullopt;
    size_t size = padding * step;
    for (const std::string_view word : words)
        size += word.size() + 1;
    return size <= kMaxUnpackedBytes ? std::optional<size_t>(size) : std::nullopt;
}

std::optional<std::string> expand(const std::vector<std::string_view>& words, size_t padding)
{
    const std::optional<size_t> size = removalSize(words, padding);
    if (!size)
        return std::nullopt;
    std::string removal;
    removal.reserve(*size);
    for (const std::string_view word : words) {
        if (!removal.empty())
            removal += ' ';
        removal += word;
    }
    if (padding > 0) {
        const std::string_view shortest = shortestOf(words);
        for (size_t i = 0; i < padding; ++i) {
            removal += ' ';
            removal += shortest;
        }
    }
    return removal;
}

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
        if (foldsBack(words))
            removal = expand(words, count - words.size());
    });
    return removal;
}

QByteArray IndexedWords::pack(std::string_view text)
{
    // The padding is kept as its count: on a typical text it is most of the
    // words, and repeating it here would only be compressed away again.
    std::string payload;
    visitDistinct(text, [&](const std::vector<std::string_view>& words, size_t count) {
        if (!foldsBack(words) || !removalSize(words, count - words.size()))
            return;
        payload = kPackedWords + std::to_string(count - words.size());
        for (const std::string_view word : words) {
            payload += ' ';
            payload += word;
        }
    });
    if (payload.empty()) {
        payload.reserve(text.size() + 1);
        payload += kPackedText;
        payload += text;
    }
    return compressed(payload);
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
    const std::string_view rest(payload.constData() + 1, static_cast<size_t>(payload.size() - 1));
    if (payload.front() == kPackedText)
        return std::string(rest);
    if (payload.front() != kPackedWords)
        return std::nullopt;
    size_t padding = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), padding);
    if (error != std::errc() || end == rest.data())
        return std::nullopt;
    std::vector<std::string_view> words;
    for (std::string_view list(end, static_cast<size_t>(rest.data() + rest.size() - end));
         !list.empty();) {
        // Each word comes after one blank; an empty word is damage.
        if (list.front() != ' ' || list.size() < 2 || list[1] == ' ')
            return std::nullopt;
        list.remove_prefix(1);
        const size_t blank = std::min(list.find(' '), list.size());
        words.push_back(list.substr(0, blank));
        list.remove_prefix(blank);
    }
    return expand(words, padding);
}
