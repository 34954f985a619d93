/*
 * Carries each typed text from the user-interface thread to a background thread that runs it
 * against the catalogue, and carries the hits back as a queued call. request and cancel only
 * change the waiting text and the generation counter. run takes the newest waiting text and the
 * generation it was taken at; the query polls that number to give up. deliver compares the
 * generation before posting and again on the receiver's thread, so an answer overtaken on the way
 * is dropped.
 */
#include "search/QuickSearchWorker.h"

#include "search/QuickQuery.h"
#include "search/SearchLog.h"

#include <QMetaObject>

QuickSearchWorker::QuickSearchWorker(QString catalogPath, QObject* receiver, Deliver deliver)
    : m_catalogPath(std::move(catalogPath)), m_receiver(receiver), m_deliver(std::move(deliver)),
      m_thread([this] { run(); })
{}

QuickSearchWorker::~QuickSearchWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    ++m_generation; // ends a running query at its next step
    m_wake.notify_one();
    // After the join, run has returned, so no later read of m_receiver, m_deliver or the mutex can
    // outlive the members.
    m_thread.join();
}

void QuickSearchWorker::request(const QString& typed)
{
    {
        const std::lock_guard lock(m_mutex);
        m_waiting = typed;
        ++m_generation;
    }
    m_wake.notify_one();
}

void QuickSearchWorker::cancel()
{
    // No notify is needed: with nothing waiting, the thread's wait predicate stays false.
    const std::lock_guard lock(m_mutex);
    m_waiting.reset();
    ++m_generation;
}

void QuickSearchWorker::run()
{
    QuickQuery query(m_catalogPath);
    bool failureLogged = false;
    for (;;) {
        QString typed;
        unsigned long long generation = 0;
        {
            std::unique_lock lock(m_mutex);
            // The predicate also covers a notify sent before the thread began to wait, and
            // spurious wake-ups.
            m_wake.wait(lock, [this] { return m_stopping || m_waiting.has_value(); });
            if (m_stopping)
                return;
            typed = *m_waiting;
            m_waiting.reset();
            // Taken under the same lock as the text, so the number matches this very request.
            generation = m_generation;
        }
        const std::function<bool()> superseded = [this, generation] {
            return m_generation.load() != generation;
        };
        try {
            const auto hits = query.run(typed, superseded);
            if (hits)
                deliver(generation, typed, *hits);
            failureLogged = false;
        } catch (const std::exception& error) {
            // Said once until it works again; the list stays empty meanwhile.
            if (!failureLogged)
                qCWarning(lcSearch).noquote()
                    << "the list while typing cannot read the catalogue:" << error.what();
            failureLogged = true;
            // A failure is answered for the same generation, so a stale failure is still dropped
            // by deliver.
            deliver(generation, typed, {});
        }
    }
}

void QuickSearchWorker::deliver(unsigned long long generation, const QString& typed,
                                const std::vector<QuickHit>& hits)
{
    if (m_generation.load() != generation)
        return;
    QMetaObject::invokeMethod(
        m_receiver,
        [this, generation, typed, hits] {
            // Checked again on the receiver's thread: a request or cancel made after posting drops
            // the answer here.
            if (m_generation.load() == generation)
                m_deliver(typed, hits);
        },
        Qt::QueuedConnection);
}
