/*
 * Registers the catalogue's word tokenizer with SQLite's full-text index and counts the document
 * words it hands over. registerWith gets the fts5_api pointer through a SELECT fts5(?1) query and
 * installs create, destroy and tokenize. Each tokenize call passes WordTokenizer's words to the
 * index's callback, marking colocated ones. For document text (not a query), it adds that value's
 * word count to a per-thread total, which takeDocumentWords returns and resets.
 */
#include "indexer/CatalogTokenizer.h"

#include "indexer/WordTokenizer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The tokenizer keeps no state: one address stands for every table's.
char instanceTag;

// A connection tokenizes on the thread that runs its statement.
thread_local std::uint64_t documentWords = 0;

int create(void*, const char**, int arguments, Fts5Tokenizer** tokenizer)
{
    // Any argument after the tokenizer's name in the schema is refused.
    if (arguments != 0)
        return SQLITE_ERROR;
    *tokenizer = reinterpret_cast<Fts5Tokenizer*>(&instanceTag);
    return SQLITE_OK;
}

void destroy(Fts5Tokenizer*) {}

struct Sink
{
    void* context;
    int (*token)(void*, int, const char*, int, int, int);
};

int tokenize(Fts5Tokenizer*, void* context, int flags, const char* text, int size,
             int (*token)(void*, int, const char*, int, int, int))
{
    const WordTokenizer::Purpose purpose = (flags & FTS5_TOKENIZE_QUERY)
                                               ? WordTokenizer::Purpose::Query
                                               : WordTokenizer::Purpose::Document;
    Sink sink{context, token};
    // Each call is one column's value; its first word counts even when colocated.
    std::uint64_t words = 0;
    // A null text is read as empty and a negative size as zero.
    const int result = WordTokenizer::tokenize(
        std::string_view(text ? text : "", static_cast<size_t>(size < 0 ? 0 : size)), purpose,
        [&sink, &words](const WordTokenizer::Token& word) {
            // Only the first of a run of colocated words counts: a, b (colocated with a), c gives
            // 2.
            if (!word.colocated || words == 0)
                ++words;
            return sink.token(sink.context, word.colocated ? FTS5_TOKEN_COLOCATED : 0,
                              word.text.data(), static_cast<int>(word.text.size()), word.start,
                              word.end);
        });
    if (purpose == WordTokenizer::Purpose::Document)
        documentWords += words;
    return result;
}

} // namespace

int CatalogTokenizer::registerWith(sqlite3* db)
{
    fts5_api* api = nullptr;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        // SQLite writes the API pointer into api through this pointer of type fts5_api_ptr; if it
        // does not, api stays null.
        sqlite3_bind_pointer(statement, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
        sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        return rc;
    if (!api)
        return SQLITE_ERROR;
    fts5_tokenizer methods{create, destroy, tokenize};
    return api->xCreateTokenizer(api, kName, nullptr, &methods, nullptr);
}

std::uint32_t CatalogTokenizer::takeDocumentWords()
{
    const std::uint64_t words = std::exchange(documentWords, 0);
    // Clamped to the 32-bit maximum instead of wrapping.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(words, std::numeric_limits<std::uint32_t>::max()));
}
