/*
 * Status reaches the file through write(), which AtomicFile performs. publish() keeps the latest
 * status as waiting and flush() writes it once kInterval has passed since the last write.
 * publishNow() drops anything waiting and writes at once.
 */
#include "indexer/StatusPublisher.h"

#include "core/AtomicFile.h"
#include "indexer/IndexerLog.h"

StatusPublisher::StatusPublisher(QString path) : m_path(std::move(path)) {}

void StatusPublisher::publish(const IndexStatus& status, Clock::time_point now)
{
    if (m_path.isEmpty())
        return;
    // A status equal to the one last written also drops a waiting change: after A is written, B
    // waiting, then A again, B is never written.
    if (m_written && *m_written == status) {
        m_waiting.reset();
        return;
    }
    m_waiting = status;
    flush(now);
}

void StatusPublisher::flush(Clock::time_point now)
{
    // Before the first write there is nothing to wait for, so it goes out at once.
    if (!m_waiting || (m_written && now - m_lastWrite < kInterval))
        return;
    const IndexStatus status = *m_waiting;
    m_waiting.reset();
    write(status, now);
}

void StatusPublisher::publishNow(const IndexStatus& status)
{
    if (m_path.isEmpty())
        return;
    m_waiting.reset();
    write(status, Clock::now());
}

void StatusPublisher::write(const IndexStatus& status, Clock::time_point now)
{
    QString error;
    // Recorded before writing, so a failed write still starts the interval, and the same status is
    // not tried again.
    m_lastWrite = now;
    m_written = status;
    if (AtomicFile::write(m_path, status.serialize(), &error)) {
        m_failureLogged = false;
        return;
    }
    // Indexing goes on without it; said once until a write succeeds again.
    if (!m_failureLogged)
        qCWarning(lcIndexer).noquote()
            << QStringLiteral("cannot write the status file %1 (%2)").arg(m_path, error);
    m_failureLogged = true;
}
