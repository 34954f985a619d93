#pragma once

#include "indexer/FileCatalog.h"
#include "indexer/TextExtractor.h"

#include <QByteArray>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

class ExtractionGuard;

// A file the crawler found new or changed.
struct ExtractionJob
{
    std::string path;
    std::string name;
    FileStamp stamp;
    long long ctimeNs = 0; // change time, kept for a file that cannot be read
    bool nameOnly = false; // it once took the reader down: no reading
    bool alone = false;    // it may have: read it while nothing else is read
};

struct ExtractedFile
{
    ExtractionJob job;
    Extraction extraction;
    QByteArray storedText; // StoredText::compress of the text
    QByteArray
        packedWords; // IndexedWords::pack of the text, when storedText does not hold it whole
};

// Reads files and packs their words on several reader threads while the
// crawler's thread walks folders and writes the catalogue. Results come back
// in the order they are ready, but a path is never read twice at once, so
// the writes of one file keep their order. Documents (PDF, office files) are
// read in worker processes when a command for them is given. Bounded in files
// and in bytes of text waiting, so fast readers cannot outgrow a slow writer.
// All calls come from one thread, the crawler's.
class ExtractionPipeline
{
public:
    struct Options
    {
        int readers = 1;
        // A job is a path and a name: a wide window of them keeps the readers
        // ahead of the writer, which otherwise waits on them at every run of
        // small files. The text waiting is what costs memory; it has its own bound.
        int maxFiles = 1024;
        size_t maxWaitingBytes = 32u << 20;
        // The document worker's program and arguments (lanternfly-index
        // extract); empty: documents are read on the reader threads.
        std::vector<std::string> documentCommand;
        // Readers of their own for documents (PDF, office files, by their
        // names), beside the readers: a long run of documents then keeps
        // the worker processes busy while the other files flow on to the
        // writer, instead of waiting behind them. 0: the readers read all.
        int documentReaders = 0;
    };

    ExtractionPipeline(const TextExtractor& extractor, ExtractionGuard* guard, Options options);
    // Drops the files not started, waits for those being read.
    ~ExtractionPipeline();
    ExtractionPipeline(const ExtractionPipeline&) = delete;
    ExtractionPipeline& operator=(const ExtractionPipeline&) = delete;

    // False when full, or while the same path is being read (job is left as
    // it was): take a result first.
    bool trySubmit(ExtractionJob& job);
    std::optional<ExtractedFile> tryTake();
    // Waits for the next result; only while inFlight() > 0.
    ExtractedFile take();
    // Files submitted and not yet taken.
    int inFlight() const;
    // Forgets the files not started yet and calls off the documents being read
    // in worker processes, which come back abandoned: the service is stopping.
    void dropQueued();

private:
    void read(int slot);
    // Whether a reader (of documents, or of the rest) may take its next job
    // now; under m_mutex.
    bool mayStart(bool documentReader) const;
    ExtractedFile taken(std::unique_lock<std::mutex>& lock);

    const TextExtractor& m_extractor;
    ExtractionGuard* m_guard;
    Options m_options;
    int m_cancelFd = -1; // readable once the documents being read are called off

    mutable std::mutex m_mutex;
    std::condition_variable m_jobsChanged;    // a job arrived, room for a result, a reader idle
    std::condition_variable m_resultsChanged; // a result arrived
    std::deque<ExtractionJob> m_jobs;
    std::deque<ExtractionJob> m_documentJobs; // for the document readers, when there are any
    std::deque<ExtractedFile> m_results;
    std::unordered_set<std::string> m_pathsInFlight;
    size_t m_waitingBytes = 0;
    int m_inFlight = 0;
    int m_reading = 0; // readers at work
    bool m_aloneReading = false;
    bool m_stop = false;
    std::vector<std::thread> m_readers;
};
