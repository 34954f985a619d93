#pragma once

#include "indexer/IndexStatus.h"

#include <QString>

#include <chrono>
#include <optional>

// Writes the service's status file, atomically and at most twice a second: a
// change within the half second after a write waits for the next publish()
// or flush() after it. Unchanged status is not written again. Time is passed in.
class StatusPublisher
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{500};

    // An empty path publishes nothing.
    explicit StatusPublisher(QString path);

    void publish(const IndexStatus& status, Clock::time_point now);
    // Writes a waiting change whose half second has passed.
    void flush(Clock::time_point now);
    // Writes status now, whatever the interval (the service's last word).
    void publishNow(const IndexStatus& status);

private:
    void write(const IndexStatus& status, Clock::time_point now);

    QString m_path;
    std::optional<IndexStatus> m_written;
    std::optional<IndexStatus> m_waiting;
    Clock::time_point m_lastWrite;
    bool m_failureLogged = false;
};
