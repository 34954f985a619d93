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

class ExtractionGuard;

// A file the crawler found new or changed.
struct ExtractionJob
{
    std::string path;
    std::string name;
    FileStamp stamp;
    long long ctimeNs = 0; // change time, kept for a file that cannot be read
    bool nameOnly = false; // it once took the reader down: no reading
};

struct ExtractedFile
{
    ExtractionJob job;
    Extraction extraction;
    QByteArray packedWords; // IndexedWords::pack of the text
};

// Reads files on a worker thread and packs their words on a second one while
// the crawler's thread walks folders and writes the catalogue, so the three
// overlap. One reader: the ExtractionGuard names the one file being read when
// a reader crashes. Bounded in files and in bytes of text waiting, so a fast
// reader cannot outgrow a slow writer. All calls come from one thread, the crawler's.
class ExtractionPipeline
{
public:
    // A job is a path and a name: a wide window of them keeps the reader and
    // the packer ahead of the writer, which otherwise waits on them at every
    // run of small files. The text waiting is what costs memory; it has its own bound.
    ExtractionPipeline(const TextExtractor& extractor, ExtractionGuard* guard, int maxFiles = 1024,
                       size_t maxWaitingBytes = 32u << 20);
    // Drops the files not started, waits for the one being read.
    ~ExtractionPipeline();
    ExtractionPipeline(const ExtractionPipeline&) = delete;
    ExtractionPipeline& operator=(const ExtractionPipeline&) = delete;

    // False when full (job is left as it was): take a result first.
    bool trySubmit(ExtractionJob& job);
    std::optional<ExtractedFile> tryTake();
    // Waits for the next result; only while inFlight() > 0.
    ExtractedFile take();
    // Files submitted and not yet taken.
    int inFlight() const;
    // Forgets the files not started yet (the service is stopping).
    void dropQueued();

private:
    void read();
    void pack();

    const TextExtractor& m_extractor;
    ExtractionGuard* m_guard;
    const int m_maxFiles;
    const size_t m_maxWaitingBytes;

    mutable std::mutex m_mutex;
    std::condition_variable m_jobsChanged;      // a job arrived, or room for a result
    std::condition_variable m_extractedChanged; // a file was read
    std::condition_variable m_resultsChanged;   // a result arrived
    std::deque<ExtractionJob> m_jobs;
    std::deque<ExtractedFile> m_extracted; // read, words not packed yet
    std::deque<ExtractedFile> m_results;
    size_t m_waitingBytes = 0;
    int m_inFlight = 0;
    bool m_stop = false;
    std::thread m_reader;
    std::thread m_packer;
};
