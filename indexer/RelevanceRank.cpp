/*
 * Registers three FTS5 functions that score hits with bm25, counting a match in column 0 four
 * times. They share a RelevanceRank::Query bound to the statement as a typed pointer. lf_score
 * returns the score. lf_best offers the score to the query's BestHits and returns null. lf_all
 * walks every hit of a one-phrase query, counting hits, adding ids to members and offering scores.
 * The first hit scored caches the average length and phrase weights, and row lengths come from a
 * lengths table when one exists, else from the index.
 */
#include "indexer/RelevanceRank.h"

#include "indexer/RowLengths.h"

#include <algorithm>
#include <cmath>

namespace {

// sqlite3_value_pointer gives null unless the bound pointer carries this same tag, so only the
// pointer from bindTo is read as a query.
constexpr const char* kQueryType = "lf_rank_query";

// bm25's parameters, as the index's own function has them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
constexpr double kNameWeight = 4.0;

// Orders the heap so that its front is the worst hit kept.
bool betterThan(const std::pair<double, long long>& a, const std::pair<double, long long>& b)
{
    // A higher score ranks first, and equal scores go to the lower rowid, so no two hits tie.
    return a.first > b.first || (a.first == b.first && a.second < b.second);
}

RelevanceRank::Query* queryOf(sqlite3_context* context, int count, sqlite3_value** values)
{
    auto* query =
        count >= 1
            ? static_cast<RelevanceRank::Query*>(sqlite3_value_pointer(values[0], kQueryType))
            : nullptr;
    if (!query)
        sqlite3_result_error(context, "lf_score and lf_best need their query", -1);
    return query;
}

int countHit(const Fts5ExtensionApi*, Fts5Context*, void* hits)
{
    ++*static_cast<sqlite3_int64*>(hits);
    return SQLITE_OK;
}

// What a match of each phrase weighs against the others (bm25's inverse
// document frequency): the same for every hit, so worked out once per
// statement. One phrase has nothing to be weighed against, and counting its
// hits would cost a second pass over them.
bool weighPhrases(const Fts5ExtensionApi* api, Fts5Context* fts, RelevanceRank::Query& query,
                  sqlite3_int64 rows)
{
    const int phrases = api->xPhraseCount(fts);
    // Weights start at 1, so a single phrase is scored by frequency and length alone.
    query.phraseWeights.assign(static_cast<size_t>(std::max(phrases, 0)), 1.0);
    if (phrases < 2)
        return true;
    for (int i = 0; i < phrases; ++i) {
        sqlite3_int64 hits = 0;
        if (api->xQueryPhrase(fts, i, &hits, countHit) != SQLITE_OK)
            return false;
        const double weight =
            std::log((static_cast<double>(rows - hits) + 0.5) / (static_cast<double>(hits) + 0.5));
        query.phraseWeights[static_cast<size_t>(i)] = weight > 0 ? weight : 1e-6;
    }
    return true;
}

// The hit's score; false when the index would not answer.
bool scoreOf(const Fts5ExtensionApi* api, Fts5Context* fts, RelevanceRank::Query& query,
             double& score)
{
    // An averageWords of 0 marks a query not yet set up; an empty index falls back to 1, so setup
    // runs only once.
    if (query.averageWords == 0) {
        sqlite3_int64 words = 0;
        sqlite3_int64 rows = 0;
        if (api->xColumnTotalSize(fts, -1, &words) != SQLITE_OK ||
            api->xRowCount(fts, &rows) != SQLITE_OK || !weighPhrases(api, fts, query, rows))
            return false;
        query.averageWords = rows > 0 && words > 0 ? static_cast<double>(words) / rows : 1.0;
    }
    double words = query.lengths.wordsOf(api->xRowid(fts));
    // The table reader gives 0 when no table exists, and then the index counts the row's words.
    if (words == 0) {
        int counted = 0;
        if (api->xColumnSize(fts, -1, &counted) != SQLITE_OK)
            return false;
        words = counted;
    }
    // Written as the index's own function has it, so that equal hits score
    // equal to the last bit.
    score = 0;
    for (size_t phrase = 0; phrase < query.phraseWeights.size(); ++phrase) {
        // Every place the phrase stands, a match in the name weighing more.
        double frequency = 0;
        Fts5PhraseIter place;
        int column = 0;
        int offset = 0;
        if (api->xPhraseFirst(fts, static_cast<int>(phrase), &place, &column, &offset) != SQLITE_OK)
            return false;
        for (; column >= 0; api->xPhraseNext(fts, &place, &column, &offset))
            frequency += column == 0 ? kNameWeight : 1.0;
        // At average length, one body match scores 1.0 × weight, and one name match (frequency 4)
        // scores 4·2.2/5.2 ≈ 1.69 × weight.
        score += query.phraseWeights[phrase] *
                 ((frequency * (kK1 + 1.0)) /
                  (frequency + kK1 * (1 - kB + kB * words / query.averageWords)));
    }
    return true;
}

// The query of a hit being scored, or null when an error was made its result.
RelevanceRank::Query* scored(const Fts5ExtensionApi* api, Fts5Context* fts,
                             sqlite3_context* context, int count, sqlite3_value** values,
                             double& value)
{
    RelevanceRank::Query* query = queryOf(context, count, values);
    if (query && !scoreOf(api, fts, *query, value)) {
        sqlite3_result_error_code(context, SQLITE_ERROR);
        return nullptr;
    }
    return query;
}

void score(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
           sqlite3_value** values)
{
    double value = 0;
    if (scored(api, fts, context, count, values, value))
        sqlite3_result_double(context, value);
}

void best(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
          sqlite3_value** values)
{
    double value = 0;
    if (RelevanceRank::Query* query = scored(api, fts, context, count, values, value)) {
        query->best.offer(value, api->xRowid(fts));
        // lf_best's own result is always null; the ranking is read later from the query's heap.
        sqlite3_result_null(context);
    }
}

int countAndRank(const Fts5ExtensionApi* api, Fts5Context* fts, void* context)
{
    auto& query = *static_cast<RelevanceRank::Query*>(context);
    ++query.hits;
    if (query.members)
        query.members->add(api->xRowid(fts));
    // With no room in best, only the count and members are gathered, and scoring is skipped.
    if (!query.best.keepsAny())
        return SQLITE_OK;
    double value = 0;
    if (!scoreOf(api, fts, query, value))
        return SQLITE_ERROR;
    query.best.offer(value, api->xRowid(fts));
    return SQLITE_OK;
}

void all(const Fts5ExtensionApi* api, Fts5Context* fts, sqlite3_context* context, int count,
         sqlite3_value** values)
{
    RelevanceRank::Query* query = queryOf(context, count, values);
    if (!query)
        return;
    // The hits of a query of one phrase are that phrase's hits.
    if (api->xPhraseCount(fts) != 1) {
        // Zero phrases, or more than one, gives 0 and leaves hits and members untouched.
        sqlite3_result_int(context, 0);
        return;
    }
    query->hits = 0;
    if (const int result = api->xQueryPhrase(fts, 0, query, countAndRank); result != SQLITE_OK) {
        sqlite3_result_error_code(context, result);
        return;
    }
    sqlite3_result_int(context, 1);
}

} // namespace

RelevanceRank::RowLengthReader::RowLengthReader(const SqliteDb& db)
{
    // Without the table as written (gone, or of another shape) every hit asks
    // the index.
    SqliteStmt exists(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'lengths'");
    // Without a table named lengths, m_chunk stays null and wordsOf gives 0 for every id.
    if (!exists.step())
        return;
    try {
        m_chunk = std::make_unique<SqliteStmt>(db, "SELECT words FROM lengths WHERE chunk = ?1");
    } catch (const SqliteError&) {
        m_chunk.reset();
    }
}

std::uint32_t RelevanceRank::RowLengthReader::wordsOf(long long id)
{
    if (!m_chunk)
        return 0;
    const long long chunk = RowLengths::chunkOf(id);
    // Ids in the same chunk as the last one reuse m_last. Each chunk's blob is read once and kept,
    // and a chunk with no row is cached as an empty string. std::map nodes do not move, so m_last
    // stays valid.
    if (chunk != m_lastChunk) {
        auto found = m_chunks.find(chunk);
        if (found == m_chunks.end()) {
            m_chunk->bind(1, chunk);
            std::string words = m_chunk->step() ? std::string(m_chunk->blob(0)) : std::string();
            // The statement is reset so it can be bound to the next chunk.
            m_chunk->reset();
            found = m_chunks.emplace(chunk, std::move(words)).first;
        }
        m_lastChunk = chunk;
        m_last = &found->second;
    }
    return RowLengths::at(*m_last, id);
}

bool RelevanceRank::BestHits::before(const std::pair<double, long long>& a,
                                     const std::pair<double, long long>& b) const
{
    // m_worst reverses the order, so the same heap keeps the lowest scores instead.
    return m_worst ? betterThan(b, a) : betterThan(a, b);
}

void RelevanceRank::BestHits::offer(double score, long long id)
{
    if (m_limit == 0)
        return;
    const std::pair<double, long long> hit{score, id};
    const auto order = [this](const auto& a, const auto& b) {
        return before(a, b);
    };
    // The heap's front is the kept hit that ranks last, and a new hit replaces it only if it ranks
    // before it. With a limit of 2 holding scores 5 and 3, offering 4 drops 3.
    if (m_heap.size() < m_limit) {
        m_heap.push_back(hit);
        std::push_heap(m_heap.begin(), m_heap.end(), order);
    } else if (before(hit, m_heap.front())) {
        std::pop_heap(m_heap.begin(), m_heap.end(), order);
        m_heap.back() = hit;
        std::push_heap(m_heap.begin(), m_heap.end(), order);
    }
}

std::vector<long long> RelevanceRank::BestHits::take()
{
    // The best hit comes first, or the worst when m_worst is set; the heap is emptied afterwards.
    std::sort(m_heap.begin(), m_heap.end(),
              [this](const auto& a, const auto& b) { return before(a, b); });
    std::vector<long long> ids;
    ids.reserve(m_heap.size());
    for (const auto& hit : m_heap)
        ids.push_back(hit.second);
    m_heap.clear();
    return ids;
}

void RelevanceRank::registerFunctions(const SqliteDb& db)
{
    fts5_api* api = nullptr;
    SqliteStmt find(db, "SELECT fts5(?1)");
    // api stays null when the full-text module is absent, and that case throws below.
    sqlite3_bind_pointer(find.handle(), 1, &api, "fts5_api_ptr", nullptr);
    find.step();
    if (!api)
        throw SqliteError(SQLITE_ERROR, "the full-text module is missing");
    if (api->xCreateFunction(api, "lf_score", nullptr, score, nullptr) != SQLITE_OK ||
        api->xCreateFunction(api, "lf_best", nullptr, best, nullptr) != SQLITE_OK ||
        api->xCreateFunction(api, "lf_all", nullptr, all, nullptr) != SQLITE_OK)
        throw SqliteError(SQLITE_ERROR, "cannot register the relevance functions");
}

void RelevanceRank::bindTo(SqliteStmt& statement, int index, Query& query)
{
    // No destructor is passed, so query must outlive every step of the statement.
    sqlite3_bind_pointer(statement.handle(), index, &query, kQueryType, nullptr);
}
