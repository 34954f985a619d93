#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Pins a crash or hang on the files being read: each reader writes the path
// it reads into its own slot of a marker file before reading and clears it
// after. A file named there at two ends of the service in a row took it down
// and is indexed by name only. The files named at one end are read alone
// next time, so that a second end names the one to blame.
// With a watchdog, a read that runs far past its time limit ends the process,
// so the supervisor restarts it instead of waiting forever.
class ExtractionGuard
{
public:
    static constexpr int kMaxSlots = 256;

    explicit ExtractionGuard(const QString& markerPath);
    ~ExtractionGuard();
    ExtractionGuard(const ExtractionGuard&) = delete;
    ExtractionGuard& operator=(const ExtractionGuard&) = delete;

    struct Leftover
    {
        std::vector<std::string> blamed;   // being read at this end and the one before
        std::vector<std::string> suspects; // being read at this end only: read them alone
    };
    // What the previous run did not finish reading; clears the marker.
    Leftover takeLeftover();
    // slot: the reader's number, below kMaxSlots.
    void begin(int slot, const std::string& path);
    void end(int slot);
    void startWatchdog(std::chrono::milliseconds limit);

private:
    void watch(std::chrono::milliseconds limit);

    QString m_markerPath;
    int m_fd = -1;
    std::array<std::atomic<long long>, kMaxSlots> m_startedMs{}; // 0 while the slot reads nothing
    std::atomic<bool> m_stop{false};
    std::thread m_watchdog;
};
