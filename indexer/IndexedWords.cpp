#include "indexer/IndexedWords.h"

#include <algorithm>
#include <memory_resource>
#include <stdexcept>
#include <unordered_set>
#include <vector>

namespace {

struct TransparentHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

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

std::optional<std::string> IndexedWords::removalText(std::string_view text)
{
    // The words of one file live in one arena, given back whole at the end:
    // no allocation and release per distinct word.
    std::pmr::monotonic_buffer_resource arena(64 * 1024);
    std::pmr::unordered_set<std::pmr::string, TransparentHash, std::equal_to<>> distinct(&arena);
    size_t count = 0;
    tokenize(text, [&](std::string_view word) {
        ++count;
        if (distinct.find(word) == distinct.end())
            distinct.emplace(word);
    });
    if (count == 0)
        return std::string();
    std::vector<std::string_view> words(distinct.begin(), distinct.end());
    std::sort(words.begin(), words.end());

    std::string removal;
    for (const std::string_view word : words) {
        if (!removal.empty())
            removal += ' ';
        removal += word;
    }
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
    if (!same || at != others.size())
        return std::nullopt;
    removal.reserve(removal.size() + (count - words.size()) * (words.front().size() + 1));
    for (size_t padding = words.size(); padding < count; ++padding) {
        removal += ' ';
        removal += words.front();
    }
    return removal;
}

QByteArray IndexedWords::pack(std::string_view text)
{
    const std::optional<std::string> removal = removalText(text);
    const std::string_view kept = removal ? std::string_view(*removal) : text;
    // The fastest level: a list of distinct words gains little from more effort.
    return qCompress(reinterpret_cast<const uchar*>(kept.data()),
                     static_cast<qsizetype>(kept.size()), 1);
}

std::optional<std::string> IndexedWords::unpack(const QByteArray& packed)
{
    // qUncompress gives an empty array for damaged input as for an empty
    // text, which qCompress packs as four zero bytes and nothing else.
    if (packed == QByteArray(4, '\0'))
        return std::string();
    const QByteArray text = qUncompress(packed);
    if (text.isEmpty())
        return std::nullopt;
    return text.toStdString();
}
