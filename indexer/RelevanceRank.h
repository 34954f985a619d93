#pragma once

#include "indexer/SortedHits.h"
#include "indexer/Sqlite.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Relevance as the catalogue's index would give it with bm25(text, 4.0, 1.0)
// (a match in the name weighs four in the text), without its cost per hit:
// each row's word count comes from the catalogue's packed lengths, not from a
// lookup per hit. The weight of each phrase across files is worked out once
// per statement, and left out where there is only one (it is the same for
// every hit then, and counting would cost a pass over them).
//
// Functions of the full-text table, registered on a connection by
// registerFunctions:
//   lf_score(text, ?)  the score of the current hit, higher is better
//   lf_best(text, ?)   keeps the best hits seen so far in a BestHits
//   lf_all(text, ?)    on the first hit of a query of one phrase, walks all
//                      of that phrase's hits inside the index (no statement
//                      row per hit): counts them in Query::hits (and adds them
//                      to Query::members when it has one) and, when the
//                      BestHits keeps any, scores them and keeps the best.
//                      Returns 1, or 0 for a query of several phrases, which
//                      it leaves alone.
// where ? is a RelevanceRank::Query bound with bindTo. A statement that uses
// them runs on that connection only.
namespace RelevanceRank {

// Word counts of rows, read a chunk at a time from the catalogue's lengths
// table as hits need them.
class RowLengthReader
{
public:
    explicit RowLengthReader(const SqliteDb& db);
    // 0 when not known (a catalogue without the table, a damaged chunk).
    std::uint32_t wordsOf(long long id);

private:
    std::unique_ptr<SqliteStmt> m_chunk; // null without the table
    std::unordered_map<long long, std::string> m_chunks;
    // Hits come in id order: most ask for the chunk of the one before.
    long long m_lastChunk = -1;
    const std::string* m_last = nullptr;
};

// The best hits of one scan: highest score first, equal scores by lower id;
// or with worst, the end of that order, last first.
class BestHits
{
public:
    explicit BestHits(size_t limit, bool worst = false) : m_limit(limit), m_worst(worst) {}
    bool keepsAny() const { return m_limit > 0; }
    void offer(double score, long long id);
    // Best first (worst first with worst); leaves it empty.
    std::vector<long long> take();

private:
    bool before(const std::pair<double, long long>& a, const std::pair<double, long long>& b) const;
    size_t m_limit;
    bool m_worst;
    std::vector<std::pair<double, long long>> m_heap; // the worst kept on top
};

struct Query
{
    explicit Query(const SqliteDb& db, size_t limit = 0, bool worst = false)
        : lengths(db), best(limit, worst)
    {}
    RowLengthReader lengths;
    BestHits best;
    double averageWords = 0;           // of a row, over the whole catalogue; 0 until known
    std::vector<double> phraseWeights; // known with averageWords
    long long hits = 0;                // counted by lf_all
    HitSet* members = nullptr;         // when set, lf_all adds every hit to it
};

// Throws SqliteError when the connection has no full-text module.
void registerFunctions(const SqliteDb& db);
void bindTo(SqliteStmt& statement, int index, Query& query);

} // namespace RelevanceRank
