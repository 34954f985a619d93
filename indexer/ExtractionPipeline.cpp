#include "indexer/ExtractionPipeline.h"

#include "indexer/ExtractionGuard.h"
#include "indexer/IndexedWords.h"

ExtractionPipeline::ExtractionPipeline(const TextExtractor& extractor, ExtractionGuard* guard,
                                       int maxFiles, size_t maxWaitingBytes)
    : m_extractor(extractor), m_guard(guard), m_maxFiles(std::max(maxFiles, 1)),
      m_maxWaitingBytes(maxWaitingBytes)
{
    m_reader = std::thread([this] { read(); });
    m_packer = std::thread([this] { pack(); });
}

ExtractionPipeline::~ExtractionPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_jobsChanged.notify_all();
    m_extractedChanged.notify_all();
    m_reader.join();
    m_packer.join();
}

bool ExtractionPipeline::trySubmit(ExtractionJob& job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_inFlight >= m_maxFiles)
            return false;
        ++m_inFlight;
        m_jobs.push_back(std::move(job));
    }
    m_jobsChanged.notify_one();
    return true;
}

std::optional<ExtractedFile> ExtractionPipeline::tryTake()
{
    std::optional<ExtractedFile> result;
    {
        std::lock_guard lock(m_mutex);
        if (m_results.empty())
            return result;
        result = std::move(m_results.front());
        m_results.pop_front();
        m_waitingBytes -= result->extraction.text.size();
        --m_inFlight;
    }
    m_jobsChanged.notify_one();
    return result;
}

ExtractedFile ExtractionPipeline::take()
{
    std::unique_lock lock(m_mutex);
    m_resultsChanged.wait(lock, [this] { return !m_results.empty(); });
    ExtractedFile result = std::move(m_results.front());
    m_results.pop_front();
    m_waitingBytes -= result.extraction.text.size();
    --m_inFlight;
    lock.unlock();
    m_jobsChanged.notify_one();
    return result;
}

int ExtractionPipeline::inFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

void ExtractionPipeline::dropQueued()
{
    std::lock_guard lock(m_mutex);
    m_inFlight -= static_cast<int>(m_jobs.size());
    m_jobs.clear();
}

void ExtractionPipeline::read()
{
    while (true) {
        ExtractedFile file;
        {
            std::unique_lock lock(m_mutex);
            // Something always waits further down when this blocks, so the
            // packer or the crawler's take() goes on.
            m_jobsChanged.wait(lock, [this] {
                return m_stop || (!m_jobs.empty() && (m_waitingBytes < m_maxWaitingBytes ||
                                                      (m_extracted.empty() && m_results.empty())));
            });
            if (m_stop)
                return;
            file.job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (file.job.nameOnly) {
            file.extraction.format = "name only";
        } else {
            if (m_guard)
                m_guard->begin(file.job.path);
            file.extraction = m_extractor.extract(file.job.path, file.job.stamp.size);
            if (m_guard)
                m_guard->end();
        }
        {
            std::lock_guard lock(m_mutex);
            m_waitingBytes += file.extraction.text.size();
            m_extracted.push_back(std::move(file));
        }
        m_extractedChanged.notify_one();
    }
}

void ExtractionPipeline::pack()
{
    // The tokenizer needs a connection of its own; made here, used only here.
    IndexedWords words;
    while (true) {
        ExtractedFile file;
        {
            std::unique_lock lock(m_mutex);
            m_extractedChanged.wait(lock, [this] { return m_stop || !m_extracted.empty(); });
            if (m_stop)
                return;
            file = std::move(m_extracted.front());
            m_extracted.pop_front();
        }
        // An unreadable file is kept by its name: it needs its (empty) words too.
        file.packedWords = words.pack(file.extraction.text);
        {
            std::lock_guard lock(m_mutex);
            m_results.push_back(std::move(file));
        }
        m_resultsChanged.notify_one();
    }
}
