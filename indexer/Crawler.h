#pragma once

#include "indexer/ExtractionPipeline.h"
#include "indexer/FileCatalog.h"
#include "indexer/IndexPolicy.h"
#include "indexer/Pacing.h"
#include "indexer/TextExtractor.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class ExtractionGuard;
struct stat;

struct PassStats
{
    long long seen = 0;       // regular files in scope
    long long indexed = 0;    // read and written
    long long removed = 0;    // gone since the last pass
    long long unreadable = 0; // files (found by name) and folders that could not be read
    long long truncated = 0;  // stopped at a limit
    long long bytesRead = 0;  // size of the files read
};

// Walks the scope and brings the catalogue up to date: a file whose size,
// modification time or inode changed is read again, a file that is gone is
// removed. Writes go in batches, each one transaction, so a crash or a kill
// loses at most the batch in progress and never leaves the catalogue half-written.
// Files are read on a worker thread (ExtractionPipeline) while this thread walks
// and writes; the catalogue connection is used by this thread only.
class Crawler
{
public:
    using Progress = std::function<void(const PassStats&)>;

    // documentCommand: the program and arguments of the worker that reads
    // documents (lanternfly-index extract); empty: the readers read them.
    Crawler(FileCatalog& catalog, const IndexPolicy& policy, const TextExtractor& extractor,
            const Pacing& pacing, ExtractionGuard* guard = nullptr,
            std::vector<std::string> documentCommand = {});
    ~Crawler();

    // Files that were being read when the last run ended: each is read while
    // no other file is, so that another end pins the one to blame.
    void readAlone(const std::vector<std::string>& paths);

    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Called about every 100 ms while a walk waits for its read budget, to do
    // what cannot wait (the service handles live changes; it may call update()).
    // Returning false abandons the walk in progress: abandoned() then tells
    // the caller that it has to be made again.
    void setPauseHandler(std::function<bool()> whilePaused)
    {
        m_whilePaused = std::move(whilePaused);
    }
    // Called about every 200 ms of a full pass's walk; returning false
    // abandons the pass as the pause handler does.
    void setCheckpoint(std::function<bool()> checkpoint) { m_checkpoint = std::move(checkpoint); }
    bool abandoned() const { return m_abandoned; }

    // Every root, then removal of what was not found. Throws SqliteError.
    PassStats fullPass();
    // One path reported changed: a file is read again if it changed, a folder
    // walked, a path that is gone removed with everything below it.
    void update(const std::string& path);
    // Writes every file still being read and commits the open batch.
    void flush();
    const PassStats& stats() const { return m_stats; }

private:
    void walk(const std::string& folder, std::vector<std::string>* failedFolders);
    // existing: what the catalogue holds for path.
    void visitFile(const std::string& path, std::string_view name, const struct stat& info,
                   bool paced, const std::optional<CatalogEntry>& existing);
    void removeTree(const std::string& path);
    void submit(ExtractionJob job);
    void write(ExtractedFile file);
    // Writes the files read so far; with wait, also those still being read.
    void drain(bool wait);
    void ensureBatch();
    void commitBatch();
    void countWrite(bool isDelete);
    // Waits off the read budget's debt before a walk reads on.
    void pace();
    // Asks the checkpoint, at most every 200 ms, whether a full pass goes on.
    void checkpoint();
    bool stopping() const { return m_abandoned || (m_stop && m_stop->load()); }

    FileCatalog& m_catalog;
    const IndexPolicy& m_policy;
    Pacing m_pacing;
    const std::atomic<bool>* m_stop = nullptr;
    std::vector<long long>* m_seen = nullptr; // ids a full pass found, filled as files are written
    std::unordered_set<std::string> m_readAlone;
    Progress m_progress;
    PassStats m_stats;

    bool m_inBatch = false;
    int m_batchWrites = 0;
    int m_batchDeletes = 0;
    std::chrono::steady_clock::time_point m_batchStart;
    ReadThrottle m_throttle;
    std::function<bool()> m_whilePaused;
    std::function<bool()> m_checkpoint;
    std::chrono::steady_clock::time_point m_lastCheckpoint;
    bool m_inFullPass = false;
    bool m_pausing = false;
    bool m_abandoned = false;
    // Last member: stopped first, before what its worker reads from.
    std::unique_ptr<ExtractionPipeline> m_pipeline;
};
