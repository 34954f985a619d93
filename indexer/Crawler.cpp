#include "indexer/Crawler.h"

#include "indexer/ExtractionGuard.h"
#include "indexer/IndexerLog.h"
#include "indexer/PathOrder.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

long long nanoseconds(const timespec& time)
{
    return static_cast<long long>(time.tv_sec) * 1000000000LL + time.tv_nsec;
}

FileStamp stampOf(const struct stat& info)
{
    return {static_cast<long long>(info.st_size), nanoseconds(info.st_mtim),
            static_cast<long long>(info.st_dev), static_cast<long long>(info.st_ino)};
}

QString shown(const std::string& path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

// The file system a walk from path stays on: its root's, links followed.
std::optional<dev_t> deviceOfRoot(const IndexPolicy& policy, const std::string& path)
{
    const std::string* root = policy.rootOf(path);
    struct stat info
    {};
    if (!root || ::stat(root->c_str(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

} // namespace

namespace {

ExtractionPipeline::Options pipelineOptions(const Pacing& pacing,
                                            std::vector<std::string> documentCommand)
{
    ExtractionPipeline::Options options;
    options.readers = pacing.readers;
    // Throttled, the readers may not run far ahead of the pace: the bytes
    // they read are only counted once the files are written.
    if (pacing.throttled())
        options.maxFiles = 4 * pacing.readers;
    options.documentCommand = std::move(documentCommand);
    // Documents in worker processes get readers of their own, as many again,
    // so that a folder of PDFs does not hold up the other files. Not with a
    // single reader (a cap, the idle profile) nor under a throttle.
    if (!options.documentCommand.empty() && pacing.readers > 1 && !pacing.throttled())
        options.documentReaders = pacing.readers;
    return options;
}

} // namespace

Crawler::Crawler(FileCatalog& catalog, const IndexPolicy& policy, const TextExtractor& extractor,
                 const Pacing& pacing, ExtractionGuard* guard,
                 std::vector<std::string> documentCommand)
    : m_catalog(catalog), m_policy(policy), m_pacing(pacing), m_throttle(pacing),
      m_pipeline(std::make_unique<ExtractionPipeline>(
          extractor, guard, pipelineOptions(pacing, std::move(documentCommand))))
{}

void Crawler::readAlone(const std::vector<std::string>& paths)
{
    m_readAlone.insert(paths.begin(), paths.end());
}

Crawler::~Crawler()
{
    // An exception unwound us mid-batch: nothing of it may stay half-written.
    if (m_inBatch)
        m_catalog.rollback();
    m_pipeline.reset();
}

void Crawler::ensureBatch()
{
    if (m_inBatch)
        return;
    m_catalog.begin();
    m_inBatch = true;
    m_batchWrites = 0;
    m_batchDeletes = 0;
    m_batchStart = std::chrono::steady_clock::now();
}

void Crawler::flush()
{
    if (stopping())
        m_pipeline->dropQueued();
    drain(true);
    commitBatch();
}

void Crawler::commitBatch()
{
    if (!m_inBatch)
        return;
    m_inBatch = false;
    try {
        m_catalog.commit();
    } catch (...) {
        m_catalog.rollback();
        throw;
    }
}

void Crawler::countWrite(bool isDelete)
{
    (isDelete ? m_batchDeletes : m_batchWrites)++;
    if (m_batchWrites >= m_pacing.maxBatchFiles || m_batchDeletes >= m_pacing.maxBatchDeletes ||
        std::chrono::steady_clock::now() - m_batchStart >= m_pacing.maxBatchTime)
        commitBatch();
}

void Crawler::pace()
{
    // What the pause handler does meanwhile (a file the user just saved) is not held back.
    if (m_pausing)
        return;
    using Clock = ReadThrottle::Clock;
    if (m_throttle.wait(Clock::now()) == Clock::duration::zero())
        return;
    // Commit first: the pause must not hold the catalogue's write lock.
    drain(false);
    commitBatch();
    m_pausing = true;
    struct Resume
    {
        bool& pausing;
        ~Resume() { pausing = false; }
    } resume{m_pausing};
    // In slices, so that a stop, live changes and new parameters need not wait for the debt.
    while (!stopping()) {
        const auto wait = m_throttle.wait(Clock::now());
        if (wait == Clock::duration::zero())
            break;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(wait, std::chrono::milliseconds(100)));
        drain(false);
        commitBatch();
        if (m_whilePaused && !m_whilePaused())
            m_abandoned = true;
    }
}

PassStats Crawler::fullPass()
{
    m_stats = {};
    m_abandoned = false;
    std::vector<long long> seen;
    m_seen = &seen;
    m_inFullPass = true;
    m_lastCheckpoint = std::chrono::steady_clock::now();
    struct Unset
    {
        std::vector<long long>*& seen;
        bool& inFullPass;
        ~Unset()
        {
            seen = nullptr;
            inFullPass = false;
        }
    } unset{m_seen, m_inFullPass};
    std::vector<std::string> failedFolders;
    for (const std::string& root : m_policy.roots()) {
        if (stopping())
            break;
        struct stat info
        {};
        // A root may itself be a link (a home folder on another disk); below it none is followed.
        if (::stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            if (errno != ENOENT)
                failedFolders.push_back(root);
            qCInfo(lcIndexer).noquote() << "folder to index is missing:" << shown(root);
            continue;
        }
        walk(root, &failedFolders);
    }
    if (stopping()) {
        flush();
        return m_stats;
    }

    // Everything in the catalogue that this pass did not see is gone, apart
    // from what lies in a folder that could not be read this time.
    std::sort(seen.begin(), seen.end());
    std::vector<long long> gone;
    m_catalog.forEachUnder("", [&](long long id, const std::string& path) {
        if (std::binary_search(seen.begin(), seen.end(), id))
            return;
        const bool protectedByFailure =
            std::any_of(failedFolders.begin(), failedFolders.end(), [&](const std::string& f) {
                return path == f || path.rfind(f + "/", 0) == 0;
            });
        if (!protectedByFailure || !m_policy.covers(path))
            gone.push_back(id);
    });
    for (const long long id : gone) {
        ensureBatch();
        m_catalog.remove(id);
        ++m_stats.removed;
        countWrite(true);
    }
    flush();
    if (m_progress)
        m_progress(m_stats);
    return m_stats;
}

void Crawler::walk(const std::string& start, std::vector<std::string>* failedFolders)
{
    const std::optional<dev_t> device = deviceOfRoot(m_policy, start);
    // An explicit stack: folder depth is bounded by path length, not by our stack.
    std::vector<std::string> folders{start};
    while (!folders.empty() && !stopping()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        if (m_policy.skipsFolder(folder))
            continue;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            ++m_stats.unreadable;
            if (failedFolders)
                failedFolders->push_back(folder);
            qCDebug(lcIndexer).noquote() << "cannot read folder" << shown(folder);
            continue;
        }
        std::vector<std::string> subfolders;
        const std::vector<std::pair<std::string, CatalogEntry>> known = m_catalog.filesIn(folder);
        const auto entryOf = [&known](std::string_view name) -> std::optional<CatalogEntry> {
            const auto at = std::lower_bound(
                known.begin(), known.end(), name,
                [](const auto& file, std::string_view wanted) { return file.first < wanted; });
            if (at == known.end() || at->first != name)
                return std::nullopt;
            return at->second;
        };
        const int dirFd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name == "." || name == ".." || m_policy.skipsName(name))
                continue;
            struct stat info
            {};
            if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // vanished between listing and looking
            // A network share or a removable disk mounted here is not ours to crawl.
            if (device && info.st_dev != *device)
                continue;
            std::string path =
                folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
            if (S_ISDIR(info.st_mode))
                subfolders.push_back(std::move(path));
            else if (S_ISREG(info.st_mode))
                visitFile(path, name, info, true, entryOf(name));
            checkpoint();
            if (stopping())
                break;
        }
        ::closedir(dir);
        // Reverse so that the folders are visited in listing order.
        std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(folders));
    }
    flush();
}

void Crawler::visitFile(const std::string& path, std::string_view name, const struct stat& info,
                        bool paced, const std::optional<CatalogEntry>& existing)
{
    ++m_stats.seen;
    const FileStamp stamp = stampOf(info);
    const long long ctime = nanoseconds(info.st_ctim);
    // Unchanged; a file that could not be read is tried again only once its
    // permissions (its change time) changed, not at every pass.
    if (existing && existing->stamp == stamp &&
        existing->unreadableCtimeNs.value_or(ctime) == ctime) {
        if (existing->unreadableCtimeNs)
            ++m_stats.unreadable;
        if (m_seen)
            m_seen->push_back(existing->id);
        return;
    }
    // A walk keeps to the pace; a single file the user changed is read at once.
    if (paced)
        pace();
    if (stopping())
        return;
    const bool alone = m_readAlone.erase(path) > 0;
    submit({path, std::string(name), stamp, ctime, m_catalog.isNameOnly(path), alone});
}

void Crawler::submit(ExtractionJob job)
{
    while (!m_pipeline->trySubmit(job))
        write(m_pipeline->take());
    drain(false);
}

void Crawler::drain(bool wait)
{
    while (auto file = m_pipeline->tryTake())
        write(std::move(*file));
    while (wait && m_pipeline->inFlight() > 0)
        write(m_pipeline->take());
}

void Crawler::write(ExtractedFile file)
{
    const std::string& path = file.job.path;
    const Extraction& extraction = file.extraction;
    // Called off: what the catalogue holds stays until the file is read again.
    if (extraction.abandoned)
        return;
    m_throttle.charge(extraction.bytesRead, ReadThrottle::Clock::now());
    if (extraction.tookReaderDown) {
        qCWarning(lcIndexer).noquote()
            << "reading" << shown(path)
            << "ended its reader twice; it is indexed by its name only from now on";
        ensureBatch();
        m_catalog.markNameOnly(path);
    } else if (extraction.failed) {
        ++m_stats.unreadable;
        qCDebug(lcIndexer).noquote() << "cannot read" << shown(path) << "- found by its name only";
    } else if (extraction.truncated) {
        ++m_stats.truncated;
        qCInfo(lcIndexer).noquote() << "indexed only the start of" << shown(path)
                                    << QStringLiteral("(%1, a size or time limit)")
                                           .arg(QString::fromStdString(extraction.format));
    }
    ensureBatch();
    // The stamp from before the read: if the file changed meanwhile, the next
    // pass sees a difference and reads it again.
    // An unreadable file keeps its name and no text: an old entry's text
    // would promise what we can no longer show.
    const long long id = m_catalog.put(path, file.job.name, file.job.stamp, extraction.text,
                                       &file.packedWords, &file.storedText);
    if (extraction.failed)
        m_catalog.markUnreadable(path, file.job.ctimeNs);
    if (m_seen)
        m_seen->push_back(id);
    if (!extraction.failed) {
        ++m_stats.indexed;
        m_stats.bytesRead += file.job.stamp.size;
    }
    countWrite(false);
    if (m_progress)
        m_progress(m_stats);
}

void Crawler::removeTree(const std::string& path)
{
    // A file of that tree still being read must not come back after the removal.
    drain(true);
    ensureBatch();
    const long long removed = m_catalog.removeTree(path);
    m_stats.removed += removed;
    if (removed > 0)
        countWrite(true);
}

void Crawler::checkpoint()
{
    if (!m_inFullPass || !m_checkpoint || m_abandoned)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastCheckpoint < std::chrono::milliseconds(200))
        return;
    m_lastCheckpoint = now;
    if (!m_checkpoint())
        m_abandoned = true;
}

void Crawler::update(const std::string& path)
{
    // A pass ended early leaves nothing behind that holds up a single change.
    if (!m_inFullPass)
        m_abandoned = false;
    struct stat info
    {};
    if (!m_policy.covers(path) || ::lstat(path.c_str(), &info) != 0 ||
        info.st_dev != deviceOfRoot(m_policy, path).value_or(info.st_dev)) {
        removeTree(path);
        return;
    }
    if (S_ISDIR(info.st_mode)) {
        walk(path, nullptr);
        return;
    }
    if (S_ISREG(info.st_mode)) {
        visitFile(path, PathOrder::nameOf(path), info, false, m_catalog.find(path));
        drain(true);
        return;
    }
    // Replaced by a link or a special file: no longer indexed.
    removeTree(path);
}
