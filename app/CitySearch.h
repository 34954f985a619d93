#pragma once

#include "feeds/CityLookup.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FeedFetcher;
class QThread;

// One look-up of a place at a time, on a worker thread: the dialog stays
// responsive while the weather service answers.
class CitySearch : public QObject
{
    Q_OBJECT
public:
    // The fetcher ends its probe or download soon once *cancel turns true.
    using MakeFetcher =
        std::function<std::unique_ptr<FeedFetcher>(const std::atomic<bool>* cancel)>;

    explicit CitySearch(MakeFetcher makeFetcher, QObject* parent = nullptr);
    // Cancels a look-up that still runs and waits for its thread.
    ~CitySearch() override;

    bool running() const { return m_running; }
    // Asks address for the typed place, a public provider's search or the
    // classic service's; false when a look-up runs already or none can.
    bool start(const QString& address, const QString& typed, bool publicProvider);

signals:
    // On the user-interface thread, whatever the outcome.
    void finished(const CityLookup::Result& result);

private:
    MakeFetcher m_makeFetcher;
    QPointer<QThread> m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_running = false;
};
