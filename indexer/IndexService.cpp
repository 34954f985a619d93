/*
 * Runs the indexer: it loads the parameter file, sets the process and I/O priority, opens the
 * catalogue and takes over what the extraction guard kept from an earlier run. It then alternates
 * crawler full passes with batches of live changes from the watcher. Every catalogue step runs
 * inside guarded, which on a SqliteError rolls back, rebuilds or reopens the catalogue and makes a
 * new crawler. At most every two seconds, the main loop and passMayGoOn check the parameter file's
 * time stamp and the power source; the main loop also checks the catalogue's inode. During a pass
 * the crawler calls back into whileCrawlerWaits and passMayGoOn.
 */
#include "indexer/IndexService.h"

#include "indexer/IndexCommand.h"
#include "indexer/IndexerLog.h"
#include "platform/PowerSource.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// ioprio_set takes the class shifted left by 13 with the level in the low bits; these are the
// kernel's values for the best-effort and idle classes and for a process target.
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioWhoProcess = 1;

long long inodeOf(const QString& path)
{
    // Zero when the file cannot be looked up, so a deleted catalogue differs from a recorded
    // nonzero inode.
    const std::optional<FileIdentity> file = fileIdentityOf(FileCatalog::nativePath(path));
    return file ? static_cast<long long>(file->inode) : 0;
}

} // namespace

IndexService::IndexService(Options options, const std::atomic<bool>& stop)
    : m_options(std::move(options)), m_stop(stop), m_power(m_options.power),
      m_status(m_options.statusPath), m_catalog(m_options.catalogPath),
      m_guard(m_options.markerPath), m_watcher(m_options.addWatch)
{
    // When no power source is given, the service makes a sysfs one and owns it through m_ownPower
    // for as long as m_power points at it.
    if (!m_power)
        m_power = (m_ownPower = std::make_unique<SysfsPowerSource>()).get();
    if (!m_options.setNiceness)
        m_options.setNiceness = [](int niceness) {
            return ::setpriority(PRIO_PROCESS, 0, niceness) == 0;
        };
}

IndexService::~IndexService() = default;

void IndexService::loadParameters()
{
    QString error;
    // A failed write is only logged; load below then falls back to profile 1 and the home folder.
    if (!IndexParameters::ensureExists(m_options.parameterPath, &error))
        qCWarning(lcIndexer).noquote()
            << QStringLiteral("cannot write %1 (%2) - indexing with the normal profile")
                   .arg(m_options.parameterPath, error);
    // The stamp is taken before reading, so a write that lands during load shows as a change at
    // the next check and is read again.
    m_parametersStamp = QFileInfo(m_options.parameterPath).lastModified();
    m_parameters = IndexParameters::load(m_options.parameterPath);
    // Changes of a file still being written collapse into one read.
    m_pending.setRules(PendingRules::from(m_parameters));
    m_policy = std::make_unique<IndexPolicy>(m_parameters.folders, m_parameters.excludePatterns,
                                             QFileInfo(m_options.catalogPath).absolutePath());
}

bool IndexService::applyPriority()
{
    // ServiceUsage 1 is the normal profile, 2 balanced, 4 (and more) idle.
    const std::uint32_t usage = m_parameters.value("ServiceUsage");
    // Usage 0 or 1 gives nice 10, 2 gives 15, and 3 gives 19 with best-effort I/O at its lowest
    // level, 7. Usage 4 or more gives nice 19 with the idle I/O class.
    const int niceness = usage <= 1 ? 10 : usage <= 2 ? 15 : 19;
    const int ioClass = usage >= 4 ? kIoprioClassIdle : kIoprioClassBestEffort;
    const int ioLevel = ioClass == kIoprioClassIdle ? 0 : 7;
    bool applied = true;
    if (!m_options.setNiceness(niceness)) {
        // Without privileges a process may lower its priority, never raise it again.
        applied = errno != EACCES && errno != EPERM;
        qCWarning(lcIndexer).noquote() << QStringLiteral("cannot set niceness %1: %2")
                                              .arg(niceness)
                                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A refused I/O priority is only logged and does not change the result.
    if (::syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, (ioClass << kIoprioClassShift) | ioLevel) !=
        0)
        qCWarning(lcIndexer) << "cannot set the I/O priority";
    return applied;
}

void IndexService::rebuildCrawler()
{
    if (m_crawler)
        m_crawler->flush();
    // Called after every parameter load and every recovery, so the new crawler always paces itself
    // by the current parameters.
    m_crawler =
        std::make_unique<Crawler>(m_catalog, *m_policy, m_extractor, Pacing::from(m_parameters),
                                  &m_guard, m_options.documentCommand);
    m_crawler->readAlone(m_suspects);
    m_crawler->setStopFlag(&m_stop);
    // Both callbacks capture this; the crawler is owned by the service and destroyed before it.
    m_crawler->setPauseHandler([this] { return whileCrawlerWaits(); });
    m_crawler->setCheckpoint([this] { return passMayGoOn(); });
}

bool IndexService::whileCrawlerWaits()
{
    // A file the user saves is found within the live bound, even while a pass
    // waits off a large read.
    std::vector<LiveWatcher::Change> changes;
    // A zero timeout takes only the events already there, without blocking the pass.
    m_watcher.wait(std::chrono::milliseconds(0), changes);
    queue(changes);
    processDue();
    return passMayGoOn();
}

bool IndexService::passMayGoOn()
{
    publishStatus();
    // Within two seconds of the last check, only the stop flag is consulted, though the status is
    // still published on every call.
    if (Clock::now() - m_lastChecks < std::chrono::seconds(2))
        return !m_stop;
    m_lastChecks = Clock::now();
    if (parametersChanged()) {
        // Another profile may lift the limit, another scope change what to
        // walk, or the user paused: the walk ends here, the main loop reads
        // the file at once and decides.
        m_lastChecks = {};
        m_needFullPass = true;
        return false;
    }
    // Taken before checkPower, so announcePause can log a switch between battery and mains.
    const bool wasWaiting = passesWait();
    checkPower();
    if (passesWait()) {
        announcePause(m_parameters.paused, wasWaiting);
        m_needFullPass = true;
        return false;
    }
    return !m_stop;
}

bool IndexService::passesWait() const
{
    return m_parameters.paused || (m_parameters.pauseOnBattery && m_onBattery);
}

void IndexService::checkPower()
{
    m_onBattery = m_power->onBattery();
}

void IndexService::announcePause(bool wasPaused, bool wasWaitingForMains)
{
    // A change of the user's pause wins; a battery switch in the same check is not logged.
    if (m_parameters.paused != wasPaused) {
        qCInfo(lcIndexer) << (m_parameters.paused ? "indexing paused" : "indexing resumed");
        return;
    }
    const bool waitingForMains = !m_parameters.paused && passesWait();
    if (waitingForMains != wasWaitingForMains && !m_parameters.paused)
        qCInfo(lcIndexer) << (waitingForMains ? "on battery: full passes wait for mains power"
                                              : "on mains power: full passes go on");
}

IndexStatus IndexService::currentStatus() const
{
    IndexStatus status;
    // Precedence: error, then paused, then indexing, then on battery.
    if (m_inError)
        status.state = IndexStatus::State::Error;
    else if (m_parameters.paused)
        status.state = IndexStatus::State::Paused;
    else if (m_inPass)
        status.state = IndexStatus::State::Indexing;
    else if (m_parameters.pauseOnBattery && m_onBattery)
        status.state = IndexStatus::State::OnBattery;
    else
        status.state = IndexStatus::State::Watching;
    status.files = m_catalogFiles;
    // The catalogue's size includes its -wal file.
    for (const char* suffix : {"", "-wal"})
        status.catalogBytes += QFileInfo(m_options.catalogPath + QLatin1String(suffix)).size();
    const long long pending = static_cast<long long>(m_pending.size());
    if (m_inPass && m_crawler) {
        status.done = m_crawler->stats().seen;
        // The files the catalogue held that the walk has not reached yet: a
        // first pass knows of none until it finds them.
        status.waiting = std::max(0LL, m_filesAtPassStart - status.done) + pending;
    } else {
        status.waiting = pending;
    }
    status.lastError = m_lastError;
    status.pid = ::getpid();
    return status;
}

void IndexService::publishStatus()
{
    const auto now = Clock::now();
    // The file count is queried at most once a second; resetting m_lastCount to the epoch forces
    // the next call to count again.
    if (now - m_lastCount >= std::chrono::seconds(1)) {
        m_lastCount = now;
        try {
            m_catalogFiles = m_catalog.fileCount();
        } catch (const SqliteError&) {
            // Told by the failure that follows; the last count stands.
        }
    }
    m_status.publish(currentStatus(), now);
}

void IndexService::watchScope()
{
    // All watches are dropped and each root's tree is watched again, so a changed scope or
    // exclusion takes effect.
    m_watcher.clear();
    for (const std::string& root : m_policy->roots())
        m_watcher.watchTree(root, *m_policy);
    announceUnwatched();
}

void IndexService::announceUnwatched()
{
    // Once per run: the passes that stand in for the watches would repeat it every time.
    if (m_watcher.unwatchedFolders() > 0 && !m_limitAnnounced) {
        m_limitAnnounced = true;
        qCWarning(lcIndexer)
            << "the inotify watch limit is reached:" << m_watcher.unwatchedFolders()
            << "folders are checked by a full pass every"
            << std::chrono::duration_cast<std::chrono::seconds>(m_options.rescanInterval).count()
            << "s instead (raise fs.inotify.max_user_watches for live updates)";
    }
}

void IndexService::fullPass()
{
    // Cleared first, so only what happens during this pass (an early end, an error, lost events)
    // asks for another.
    m_needFullPass = false;
    const auto started = Clock::now();
    m_filesAtPassStart = m_catalog.stats().files;
    const bool wasEmpty = m_filesAtPassStart == 0;
    // A pass cut short leaves merging off; every later pass turns it on again.
    m_catalog.setIncrementalMerging(!wasEmpty);
    m_inPass = true;
    m_lastCount = {};
    publishStatus();
    struct PassEnd
    {
        IndexService& service;
        // Runs also when fullPass throws into guarded.
        ~PassEnd()
        {
            service.m_inPass = false;
            service.m_lastCount = {};
        }
    } passEnd{*this};
    const PassStats stats = m_crawler->fullPass();
    // Settling runs only after an uninterrupted first pass that read more than 1000 files.
    if (wasEmpty && stats.indexed > 1000 && !m_stop && !m_crawler->abandoned())
        m_catalog.settleFirstPass();
    m_catalog.setIncrementalMerging(true);
    m_lastFullPass = Clock::now();
    // An ended pass has already set m_needFullPass through passMayGoOn; no summary is logged for
    // it.
    if (m_crawler->abandoned()) {
        if (!passesWait())
            qCInfo(lcIndexer) << "pass ended early for new parameters; it starts again";
        return;
    }
    qCInfo(lcIndexer).noquote()
        << QStringLiteral("pass done in %1 s: %2 files, %3 read, %4 removed, %5 unreadable")
               .arg(std::chrono::duration<double>(m_lastFullPass - started).count(), 0, 'f', 1)
               .arg(stats.seen)
               .arg(stats.indexed)
               .arg(stats.removed)
               .arg(stats.unreadable);
}

// Only SqliteError is caught; any other exception reaches the caller.
template <typename Work> void IndexService::guarded(Work work)
{
    try {
        work();
    } catch (const SqliteError& error) {
        m_lastError = QString::fromUtf8(error.what());
        m_inError = true;
        m_inPass = false;
        // Published at once, before a recovery that may sleep up to 600 s.
        m_status.publishNow(currentStatus());
        // Clears m_inError when the handler is left, even by a throw from the recovery steps.
        struct ErrorEnd
        {
            bool& inError;
            ~ErrorEnd() { inError = false; }
        } errorEnd{m_inError};
        // The crawler is dropped before the rollback and remade only once the catalogue has been
        // rebuilt or reopened.
        m_crawler.reset();
        m_catalog.rollback();
        if (error.isCorrupt() || catalogReplaced()) {
            try {
                m_catalog.rebuild(QStringLiteral("it is damaged (%1)").arg(error.what()));
            } catch (const SqliteError& again) {
                qCCritical(lcIndexer) << "cannot rebuild the catalogue:" << again.what();
                // A failed rebuild waits 30 s; m_needFullPass set below brings the next attempt.
                sleepFor(std::chrono::seconds(30));
            }
        } else {
            // A full disk, or another writer holding the lock too long: wait, then retry.
            const auto pause = std::chrono::seconds(
                std::clamp<std::uint32_t>(m_parameters.value("LowResourceSleep"), 5, 600));
            qCWarning(lcIndexer) << "writing the catalogue failed:" << error.what()
                                 << "- retrying in" << pause.count() << "s";
            sleepFor(pause);
            try {
                m_catalog.close();
                m_catalog.open();
            } catch (const SqliteError& again) {
                qCCritical(lcIndexer) << "cannot open the catalogue:" << again.what();
            }
        }
        // The inode is recorded anew, so catalogReplaced does not fire for the rebuilt file.
        m_catalogInode = inodeOf(m_options.catalogPath);
        rebuildCrawler();
        m_needFullPass = true;
    }
}

bool IndexService::parametersChanged()
{
    const QDateTime stamp = QFileInfo(m_options.parameterPath).lastModified();
    // Any difference counts, so a stamp moved backwards is a change too.
    return stamp != m_parametersStamp;
}

bool IndexService::catalogReplaced() const
{
    return inodeOf(m_options.catalogPath) != m_catalogInode;
}

bool IndexService::lowOnResources() const
{
    // A value of 0 turns the load check off.
    if (m_parameters.value("DelayUsnReadOnLowResource") == 0)
        return false;
    double load = 0;
    // If the load cannot be read, resources count as sufficient.
    if (::getloadavg(&load, 1) != 1)
        return false;
    return load > static_cast<double>(std::thread::hardware_concurrency());
}

void IndexService::sleepFor(std::chrono::milliseconds duration) const
{
    const auto end = Clock::now() + duration;
    // The sleep is cut into slices of at most 200 ms, so stop ends it within that time.
    while (!m_stop && Clock::now() < end)
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - Clock::now(), std::chrono::milliseconds(200)));
}

void IndexService::queue(const std::vector<LiveWatcher::Change>& changes)
{
    const auto now = Clock::now();
    for (const auto& change : changes) {
        // Lost events make the queue worthless: the rest of the batch is dropped, the tree is
        // watched again and a full pass is asked for.
        if (change.kind == LiveWatcher::Change::Kind::Overflow) {
            qCInfo(lcIndexer) << "change events were lost; rescanning";
            m_pending.clear();
            m_needFullPass = true;
            watchScope();
            return;
        }
        m_pending.add(change, now);
    }
}

void IndexService::processDue()
{
    // Under load, due changes wait unless the queue is flooded.
    if (!m_pending.flooded() && lowOnResources())
        return;
    for (const auto& [path, kind] : m_pending.takeDue(Clock::now())) {
        if (m_stop)
            break;
        // A new folder inside the scope gets watches for its whole tree before it is read.
        if (kind == LiveWatcher::Change::Kind::FolderAdded && m_policy->covers(path)) {
            m_watcher.watchTree(path, *m_policy);
            announceUnwatched();
        }
        m_crawler->update(path);
    }
    m_crawler->flush();
}

int IndexService::run()
{
    loadParameters();
    // A start at a lower priority than asked (by hand from a niced shell) runs on as it is.
    applyPriority();
    try {
        m_catalog.open();
    } catch (const SqliteError& error) {
        qCCritical(lcIndexer) << "cannot open the catalogue:" << error.what();
        // Without a catalogue the run ends before anything is watched.
        return IndexCommand::CatalogError;
    }
    m_catalogInode = inodeOf(m_options.catalogPath);
    ExtractionGuard::Leftover leftover = m_guard.takeLeftover();
    // Each blamed file runs in its own guarded call, so one failure does not stop the rest.
    for (const std::string& blamed : leftover.blamed) {
        qCWarning(lcIndexer).noquote()
            << "reading" << QFile::decodeName(QByteArray::fromStdString(blamed))
            << "ended the previous run; it is indexed by its name only from now on";
        guarded([&] { m_catalog.markNameOnly(blamed); });
    }
    m_suspects = std::move(leftover.suspects);
    // A document read in a worker process may take its reader twice the time
    // limit twice (a hang and a second chance) without any fault of ours.
    m_guard.startWatchdog(m_extractor.limits().maxTime * 5);
    rebuildCrawler();
    // Watch before the first pass, so what changes during it is not missed.
    watchScope();

    // The first periodic checks come two seconds after start.
    m_lastChecks = Clock::now();
    checkPower();
    if (passesWait())
        qCInfo(lcIndexer) << (m_parameters.paused ? "indexing is paused"
                                                  : "on battery: full passes wait for mains power");
    std::vector<LiveWatcher::Change> changes;
    while (!m_stop) {
        if (m_needFullPass && !passesWait())
            guarded([&] { fullPass(); });
        if (m_stop)
            break;
        publishStatus();
        changes.clear();
        // A 100 ms wait while changes are queued lets them be taken soon after they fall due; with
        // an empty queue the wait is 1000 ms.
        m_watcher.wait(std::chrono::milliseconds(m_pending.empty() ? 1000 : 100), changes);
        queue(changes);
        if (m_parameters.paused) {
            // Not followed while paused: the pass after resuming finds them.
            if (!m_pending.empty())
                m_needFullPass = true;
            m_pending.clear();
        } else {
            // When any change was taken, the file count is refreshed at the next publish.
            const size_t handled = m_pending.size();
            guarded([&] { processDue(); });
            if (m_pending.size() != handled)
                m_lastCount = {};
        }
        m_status.flush(Clock::now());

        // Everything below runs at most once every two seconds.
        if (Clock::now() - m_lastChecks < std::chrono::seconds(2))
            continue;
        m_lastChecks = Clock::now();
        // Captured before checkPower and loadParameters, so announcePause sees both kinds of
        // switch.
        const bool wasPaused = m_parameters.paused;
        const bool wasWaitingForMains = !wasPaused && passesWait();
        checkPower();
        if (parametersChanged()) {
            // Copies of the old scope, to be compared once the file is read again.
            const QStringList folders = m_parameters.folders;
            const QStringList exclude = m_parameters.excludePatterns;
            qCInfo(lcIndexer) << "parameter file changed; reading it again";
            loadParameters();
            if (!applyPriority()) {
                qCWarning(lcIndexer) << "the new profile asks for a higher priority than the "
                                        "service may give itself; ending to be started anew";
                m_restartForPriority = true;
                // Leaving the loop makes run return RestartForPriority.
                break;
            }
            // After the priority: the crawler's threads take it from this one.
            rebuildCrawler();
            // Only a changed scope or exclusion rewatches and walks again; a new profile alone
            // just rebuilds the crawler.
            if (folders != m_parameters.folders || exclude != m_parameters.excludePatterns) {
                watchScope();
                m_needFullPass = true;
            }
        }
        announcePause(wasPaused, wasWaitingForMains);
        const bool replaced = catalogReplaced();
        if (replaced || !m_catalog.fileLooksIntact()) {
            qCWarning(lcIndexer) << (replaced
                                         ? "the catalogue was deleted or replaced; rebuilding it"
                                         : "the catalogue was damaged; rebuilding it");
            // Run inside guarded, so a failure to reopen goes through the same recovery.
            guarded([&] {
                m_crawler.reset();
                m_catalog.close();
                m_catalog.open();
                m_catalogInode = inodeOf(m_options.catalogPath);
                rebuildCrawler();
                m_needFullPass = true;
            });
        }
        // Folders without watches, or a watcher that is not open, are covered by a pass every
        // rescanInterval.
        if ((m_watcher.unwatchedFolders() > 0 || !m_watcher.isOpen()) &&
            Clock::now() - m_lastFullPass >= m_options.rescanInterval)
            m_needFullPass = true;
    }
    // A final flush, then a Stopped status published at once for the sidebar.
    guarded([&] { m_crawler->flush(); });
    IndexStatus last = currentStatus();
    last.state = IndexStatus::State::Stopped;
    m_status.publishNow(last);
    return m_restartForPriority ? IndexCommand::RestartForPriority : IndexCommand::Ok;
}
