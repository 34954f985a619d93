#include "app/CitySearch.h"

#include "feeds/FeedFetcher.h"

#include <QThread>

#include <mutex>

CitySearch::CitySearch(MakeFetcher makeFetcher, QObject* parent)
    : QObject(parent), m_makeFetcher(std::move(makeFetcher))
{}

CitySearch::~CitySearch()
{
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->wait();
    delete m_thread.data();
}

bool CitySearch::start(const QString& address, const QString& typed, bool publicProvider)
{
    // A finished worker may still await its deletion, so the flag, not the
    // worker, tells whether one runs.
    if (m_running || !m_makeFetcher)
        return false;
    m_running = true;
    // The worker holds only its own copies: the dialog may go while it runs.
    const std::shared_ptr<FeedFetcher> fetcher = m_makeFetcher(&m_cancel);
    // The result passes under a lock of its own: the queued finished signal
    // orders the two threads, but only inside the toolkit.
    struct HandOver
    {
        std::mutex mutex;
        CityLookup::Result result;
    };
    auto handOver = std::make_shared<HandOver>();
    m_thread = QThread::create([fetcher, address, typed, publicProvider, handOver] {
        CityLookup::Result result = publicProvider
                                        ? CityLookup::searchPlaces(*fetcher, address, typed)
                                        : CityLookup::search(*fetcher, address);
        const std::lock_guard lock(handOver->mutex);
        handOver->result = std::move(result);
    });
    connect(m_thread, &QThread::finished, this, [this, handOver] {
        CityLookup::Result result;
        {
            const std::lock_guard lock(handOver->mutex);
            result = std::move(handOver->result);
        }
        m_running = false;
        emit finished(result);
    });
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
    return true;
}
