#include "indexer/Pacing.h"

#include <algorithm>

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
    pacing.maxBytesPerSecond = io == 0xffffffffu ? 0 : static_cast<long long>(io) * 1024;
    return pacing;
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
    m_clearAt = std::max(m_clearAt, now) + cost;
}

ReadThrottle::Clock::duration ReadThrottle::wait(Clock::time_point now) const
{
    return std::max<Clock::duration>(m_clearAt - now, Clock::duration::zero());
}
