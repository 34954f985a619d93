#pragma once

#include "indexer/IndexParameters.h"

#include <chrono>

// The speed limits a resource profile sets for the crawler.
struct Pacing
{
    int maxBatchFiles = 100000;                   // files written per transaction (MaxFreshCount)
    int maxBatchDeletes = 10000;                  // removals per transaction (MaxFreshDeletes)
    std::chrono::milliseconds maxBatchTime{1000}; // a batch is committed at least this often
    std::chrono::milliseconds sleepPerFile{0};    // ScanBackoff
    long long maxBytesPerSecond = 0;              // MaxWordlistIo in KiB/s; 0 = no limit
    int readRetries = 2;                          // FilterRetries
    int readers = 1;                              // files read at once

    // With the readers of readersFor on the processors this process may use.
    static Pacing from(const IndexParameters& parameters);
    // One reader per processor, at most maxReaders when that is not 0; idle
    // (the idle profile) reads one file at a time.
    static int readersFor(std::uint32_t maxReaders, bool idle, int processors);
    static int processorCount();
    bool throttled() const { return sleepPerFile.count() > 0 || maxBytesPerSecond > 0; }
};

// Keeps reading to the pace's rate: each file read adds the time its bytes
// take at that rate, and the pause per file, to a debt that the crawler
// waits off before it reads on. Only what was read counts: a file read 4 KiB
// deep costs 4 KiB, whatever its size. Time is passed in.
class ReadThrottle
{
public:
    using Clock = std::chrono::steady_clock;

    explicit ReadThrottle(const Pacing& pacing) : m_pacing(pacing) {}
    void charge(long long bytesRead, Clock::time_point now);
    // How long to wait at now before the next file; zero when it may go.
    Clock::duration wait(Clock::time_point now) const;

private:
    Pacing m_pacing;
    Clock::time_point m_clearAt{};
};
