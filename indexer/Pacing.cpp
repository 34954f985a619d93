/*
 * Turns the index parameters into a Pacing of batch sizes, per-file pause, byte rate and reader
 * count. ReadThrottle keeps its debt as a point in time: charge pushes that point forward by each
 * file's cost, and wait reports how far ahead of now it still lies.
 */
#include "indexer/Pacing.h"

#include <algorithm>
#include <sched.h>
#include <thread>

Pacing Pacing::from(const IndexParameters& parameters)
{
    Pacing pacing;
    pacing.maxBatchFiles =
        static_cast<int>(std::clamp<std::uint32_t>(parameters.value("MaxFreshCount"), 1, 1000000));
    pacing.maxBatchDeletes = static_cast<int>(
        std::clamp<std::uint32_t>(parameters.value("MaxFreshDeletes"), 1, 1000000));
    pacing.sleepPerFile =
        std::chrono::milliseconds(std::min<std::uint32_t>(parameters.value("ScanBackoff"), 1000));
    const std::uint32_t io = parameters.value("MaxWordlistIo");
    // 0xffffffff gives 0, meaning no limit; any other KiB/s value becomes bytes, so 2048 gives
    // 2,097,152 bytes per second.
    pacing.maxBytesPerSecond = io == 0xffffffffu ? 0 : static_cast<long long>(io) * 1024;
    pacing.readers =
        readersFor(parameters.maxReaders, parameters.value("ServiceUsage") >= 4, processorCount());
    return pacing;
}

int Pacing::readersFor(std::uint32_t maxReaders, bool idle, int processors)
{
    if (idle)
        return 1;
    const auto count = static_cast<std::uint32_t>(std::max(processors, 1));
    // A maxReaders of 0 means one reader per processor; otherwise the smaller of the two counts is
    // used, so 8 on 4 processors gives 4.
    return static_cast<int>(maxReaders == 0 ? count : std::min(maxReaders, count));
}

int Pacing::processorCount()
{
    // The processors this process may run on: a container or taskset may give it fewer.
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

void ReadThrottle::charge(long long bytesRead, Clock::time_point now)
{
    if (!m_pacing.throttled())
        return;
    Clock::duration cost = m_pacing.sleepPerFile;
    if (m_pacing.maxBytesPerSecond > 0)
        cost += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(std::max(bytesRead, 0LL)) /
                                          static_cast<double>(m_pacing.maxBytesPerSecond)));
    // The debt restarts from now once it is paid off, so idle time is not saved up. At 1024
    // bytes/s with no pause, a 512-byte read sets m_clearAt half a second past now.
    m_clearAt = std::max(m_clearAt, now) + cost;
}

ReadThrottle::Clock::duration ReadThrottle::wait(Clock::time_point now) const
{
    return std::max<Clock::duration>(m_clearAt - now, Clock::duration::zero());
}
