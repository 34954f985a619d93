/*
 * Runs file extraction on a pool of reader threads, between callers that submit jobs and callers
 * that take results, with all shared state under one mutex. trySubmit queues a job in the general
 * queue, or in the document queue for document names when document readers exist. Each reader pops
 * from its own queue when mayStart allows, extracts between guard begin and end calls, and pushes
 * a result for take or tryTake. m_inFlight and m_pathsInFlight count a job from submission until
 * its result is taken or it is dropped. This bounds the files in the pipeline and keeps one path
 * from being read twice at once.
 */
#include "indexer/ExtractionPipeline.h"

#include "indexer/DocumentProcess.h"
#include "indexer/ExtractionGuard.h"
#include "indexer/IndexedWords.h"
#include "indexer/StoredText.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

ExtractionPipeline::ExtractionPipeline(const TextExtractor& extractor, ExtractionGuard* guard,
                                       Options options)
    : m_extractor(extractor), m_guard(guard), m_options(std::move(options))
{
    // Every thread needs one of the guard's 256 slots: readers 4 with documentReaders 300 gives
    // 252 document readers.
    m_options.readers = std::clamp(m_options.readers, 1, ExtractionGuard::kMaxSlots);
    m_options.documentReaders =
        std::clamp(m_options.documentReaders, 0, ExtractionGuard::kMaxSlots - m_options.readers);
    m_options.maxFiles = std::max(m_options.maxFiles, 1);
    if (!m_options.documentCommand.empty())
        m_cancelFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Slots from readers on are the document readers'.
    for (int slot = 0; slot < m_options.readers + m_options.documentReaders; ++slot)
        m_readers.emplace_back([this, slot] { read(slot); });
}

ExtractionPipeline::~ExtractionPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock so a reader cannot miss it between checking its wait predicate and
        // sleeping.
        m_stop = true;
    }
    // Also signals the cancel descriptor, so workers in the middle of a read are killed and the
    // joins below return promptly.
    dropQueued();
    m_jobsChanged.notify_all();
    for (std::thread& reader : m_readers)
        reader.join();
    // Closed only after every reader has joined, since their DocumentProcess instances poll it.
    if (m_cancelFd >= 0)
        ::close(m_cancelFd);
}

bool ExtractionPipeline::trySubmit(ExtractionJob& job)
{
    {
        std::lock_guard lock(m_mutex);
        // The pipeline is full, or the path is already in it: the job is left untouched for the
        // caller.
        if (m_inFlight >= m_options.maxFiles || m_pathsInFlight.count(job.path) > 0)
            return false;
        ++m_inFlight;
        m_pathsInFlight.insert(job.path);
        // A file to be read alone waits in the readers' queue, which holds
        // everything back until it is read.
        const bool document =
            m_options.documentReaders > 0 && !job.alone && TextExtractor::isDocumentName(job.path);
        (document ? m_documentJobs : m_jobs).push_back(std::move(job));
    }
    // All: the one woken might read the other kind.
    m_jobsChanged.notify_all();
    return true;
}

// The caller holds the lock. It is released before notifying, so woken readers can take the mutex
// at once.
ExtractedFile ExtractionPipeline::taken(std::unique_lock<std::mutex>& lock)
{
    ExtractedFile result = std::move(m_results.front());
    m_results.pop_front();
    m_waitingBytes -= result.extraction.text.size();
    m_pathsInFlight.erase(result.job.path);
    --m_inFlight;
    lock.unlock();
    // One fewer file in flight and less waiting text may let mayStart say yes.
    m_jobsChanged.notify_all();
    return result;
}

std::optional<ExtractedFile> ExtractionPipeline::tryTake()
{
    std::unique_lock lock(m_mutex);
    if (m_results.empty())
        return std::nullopt;
    return taken(lock);
}

ExtractedFile ExtractionPipeline::take()
{
    std::unique_lock lock(m_mutex);
    m_resultsChanged.wait(lock, [this] { return !m_results.empty(); });
    return taken(lock);
}

int ExtractionPipeline::inFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

void ExtractionPipeline::dropQueued()
{
    {
        std::lock_guard lock(m_mutex);
        for (std::deque<ExtractionJob>* jobs : {&m_jobs, &m_documentJobs}) {
            // Queued jobs leave the counts as if taken. Jobs already being read still finish and
            // deliver results.
            m_inFlight -= static_cast<int>(jobs->size());
            for (const ExtractionJob& job : *jobs)
                m_pathsInFlight.erase(job.path);
            jobs->clear();
        }
    }
    if (m_cancelFd >= 0) {
        const std::uint64_t one = 1;
        // Nothing shown reads the counter back, so the descriptor stays readable and every
        // DocumentProcess read from then on ends Cancelled.
        if (::write(m_cancelFd, &one, sizeof one) != sizeof one)
            return;
    }
}

bool ExtractionPipeline::mayStart(bool documentReader) const
{
    // A job to be read alone is only ever queued in m_jobs.
    const bool aloneWaits = !m_jobs.empty() && m_jobs.front().alone;
    // Nothing starts while an alone job reads. Document readers also wait while one is queued.
    // General readers may start one only once m_reading is 0, so it runs by itself.
    if (m_aloneReading || (documentReader ? m_documentJobs.empty() || aloneWaits
                                          : m_jobs.empty() || (aloneWaits && m_reading > 0)))
        return false;
    // Past the bound on waiting text only when nothing else is on its way to
    // the taker, which would otherwise wait for ever.
    return m_waitingBytes < m_options.maxWaitingBytes || (m_results.empty() && m_reading == 0);
}

void ExtractionPipeline::read(int slot)
{
    // Each thread has its own word packer and worker process. General readers get one too, since
    // alone jobs with document names go to them.
    IndexedWords words;
    std::unique_ptr<DocumentProcess> documents;
    if (!m_options.documentCommand.empty())
        documents = std::make_unique<DocumentProcess>(m_options.documentCommand, m_cancelFd);
    const bool documentReader = slot >= m_options.readers;
    std::deque<ExtractionJob>& jobs = documentReader ? m_documentJobs : m_jobs;
    while (true) {
        ExtractedFile file;
        {
            std::unique_lock lock(m_mutex);
            m_jobsChanged.wait(
                lock, [this, documentReader] { return m_stop || mayStart(documentReader); });
            if (m_stop)
                return;
            // mayStart returned true, so this queue is not empty.
            file.job = std::move(jobs.front());
            jobs.pop_front();
            ++m_reading;
            // A normal job clears the flag, which was already false, since mayStart refuses while
            // it is set.
            m_aloneReading = file.job.alone;
        }
        if (file.job.nameOnly) {
            file.extraction.format = "name only";
        } else {
            if (m_guard)
                m_guard->begin(slot, file.job.path);
            file.extraction =
                m_extractor.extract(file.job.path, file.job.stamp.size, documents.get());
            if (m_guard)
                m_guard->end(slot);
        }
        // Packed words only for a text the stored text does not hold whole:
        // the catalogue removes the others by their stored text.
        if (!file.extraction.abandoned) {
            // A cancelled, abandoned extraction gets no stored text or packed words.
            file.storedText = StoredText::compress(file.extraction.text);
            if (!StoredText::holdsWhole(file.storedText, file.extraction.text))
                file.packedWords = words.pack(file.extraction.text);
        }
        {
            std::lock_guard lock(m_mutex);
            --m_reading;
            if (file.job.alone)
                m_aloneReading = false;
            // Counted until taken subtracts it, bounding the text awaiting the taker.
            m_waitingBytes += file.extraction.text.size();
            m_results.push_back(std::move(file));
        }
        // A result wakes one taker. Readers are woken because m_reading and m_aloneReading
        // changed.
        m_resultsChanged.notify_one();
        m_jobsChanged.notify_all();
    }
}
