#pragma once

#include "indexer/Crawler.h"
#include "indexer/ExtractionGuard.h"
#include "indexer/FileCatalog.h"
#include "indexer/IndexParameters.h"
#include "indexer/IndexPolicy.h"
#include "indexer/IndexStatus.h"
#include "indexer/LiveWatcher.h"
#include "indexer/PendingChanges.h"
#include "indexer/StatusPublisher.h"
#include "indexer/TextExtractor.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class PowerSource;

// The long-running indexer: one full pass, then live updates from inotify,
// with periodic passes where watches ran out or events were lost. Re-reads
// its parameter file when it changes, rebuilds a catalogue that went bad or
// was deleted, and remembers a file that took a previous run down. Paused by
// the user, it neither walks nor follows changes (and walks once resumed);
// on battery, passes wait for mains power while saved files are still read.
// What it does is published in a status file for the sidebar.
class IndexService
{
public:
    struct Options
    {
        QString catalogPath;
        QString parameterPath;
        QString markerPath;
        std::chrono::milliseconds rescanInterval{std::chrono::minutes(5)};
        LiveWatcher::WatchAdder addWatch; // empty: inotify_add_watch
        // Sets the process's nice value; false with errno set when refused.
        // Empty: setpriority.
        std::function<bool(int niceness)> setNiceness;
        // The worker that reads documents (lanternfly-index extract); empty:
        // documents are read in the service.
        std::vector<std::string> documentCommand;
        // Where the status is published (IndexStatus); empty: nowhere.
        QString statusPath;
        // Tells whether the machine runs on battery; null: the kernel's power supplies.
        const PowerSource* power = nullptr;
    };

    IndexService(Options options, const std::atomic<bool>& stop);
    ~IndexService();
    // Runs until stop is set; returns the process exit code.
    int run();

private:
    using Clock = std::chrono::steady_clock;

    void loadParameters();
    // False when the profile asks for a higher priority than the process may
    // give itself: only a new process gets it.
    bool applyPriority();
    void rebuildCrawler();
    void watchScope();
    void announceUnwatched();
    void fullPass();
    void queue(const std::vector<LiveWatcher::Change>& changes);
    void processDue();
    // While the crawler waits for its read budget: live changes, new parameters.
    bool whileCrawlerWaits();
    bool parametersChanged();
    // Called during a pass: false when it has to end early (new parameters,
    // paused, on battery); the main loop then decides when it runs again.
    bool passMayGoOn();
    // Paused by the user, or on battery with PauseOnBattery.
    bool passesWait() const;
    void checkPower();
    void announcePause(bool wasPaused, bool wasWaitingForMains);
    void publishStatus();
    IndexStatus currentStatus() const;
    bool catalogReplaced() const;
    bool lowOnResources() const;
    void sleepFor(std::chrono::milliseconds duration) const;
    // Runs work, recovering from a damaged or deleted catalogue and a full disk.
    template <typename Work> void guarded(Work work);

    Options m_options;
    const std::atomic<bool>& m_stop;
    std::unique_ptr<PowerSource> m_ownPower;
    const PowerSource* m_power;
    StatusPublisher m_status;
    IndexParameters m_parameters;
    QDateTime m_parametersStamp;
    std::unique_ptr<IndexPolicy> m_policy;
    TextExtractor m_extractor;
    FileCatalog m_catalog;
    ExtractionGuard m_guard;
    LiveWatcher m_watcher;
    std::unique_ptr<Crawler> m_crawler;
    PendingChanges m_pending;
    std::vector<std::string> m_suspects; // being read when the last run ended
    long long m_catalogInode = 0;
    bool m_needFullPass = true;
    bool m_limitAnnounced = false;
    bool m_restartForPriority = false;
    bool m_onBattery = false;
    bool m_inPass = false;
    bool m_inError = false;
    QString m_lastError;
    long long m_filesAtPassStart = 0;
    long long m_catalogFiles = 0;
    Clock::time_point m_lastCount; // of the catalogue's files, for the status
    Clock::time_point m_lastFullPass;
    Clock::time_point m_lastChecks; // of the parameter file and the catalogue
};
