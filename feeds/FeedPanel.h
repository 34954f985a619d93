#pragma once

#include "feeds/FeedRuns.h"
#include "feeds/FeedWorkers.h"
#include "feeds/HttpFetcher.h"
#include "feeds/ServiceAddresses.h"

#include <QObject>
#include <QRect>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class SidebarServices;
struct LFGlobals;
struct SettingsChange;

// The cycle every feed panel shares: a download timer whose first tick comes
// soon and later ones a full interval apart, one worker per tick, a blinking
// "Loading..." indicator while a run goes on, the option menu's Retrieve and
// Configure items, and the one failure notice rule of all feeds.
class FeedPanel : public QObject
{
    Q_OBJECT
public:
    struct Names
    {
        const char* downloadTimer;
        int firstInterval;
        const char* indicatorTimer;
        const char* indicatorLabel;
        QRect indicatorGeometry;
        const char* retrieveItem;
        const char* retrieveText;
        const char* configureItem;
        bool configurable;
    };

    FeedPanel(LFGlobals& globals, SidebarServices& services, ServiceAddresses addresses,
              QWidget* panel, QMenu* optionMenu, const Names& names, QObject* parent);
    ~FeedPanel() override;

    QTimer* downloadTimer() const { return m_downloadTimer; }
    QTimer* indicatorTimer() const { return m_indicatorTimer; }
    QLabel* indicatorLabel() const { return m_indicator; }
    // Workers of this feed still running (for tests and the exit).
    int runningWorkers() const { return m_workers.running(); }
    void setFetchLimits(const FetchLimits& limits) { m_limits = limits; }
    // Ends the cycle: stops the timers and releases or waits for the workers.
    void shutdown();

    void downloadTimerTimer();
    void indicatorTimerTimer();
    void retrieveClick();
    // Runs the download after intervalMs; requests within it collapse into one.
    void rearm(int intervalMs);
    // A save of this feed's settings fetches it again soon.
    virtual void applySettingsChange(const SettingsChange& change);

signals:
    // The Configure item: the settings dialog on this feed's tab.
    void configureRequested();

protected:
    virtual int laterInterval() const = 0;
    virtual void startRun() = 0;

    // Helpers for the hand-overs, on the user-interface thread.
    void startLoading();
    void stopLoading();
    void announceFailure(const QString& title, const QString& text);
    void dataShown(DataSource source);
    // A click on a link of the feed's document: only web addresses open.
    void openLink(const QString& link);

    // Starts a worker running body with a fetcher bound to this feed's limits
    // and the probe target, and the run's hand-over to this panel.
    void startWorker(const QString& name,
                     std::function<void(FeedFetcher&, const FeedHandOver&)> body);

    LFGlobals& m_globals;
    SidebarServices& m_services;
    const ServiceAddresses m_addresses;
    QWidget* m_panel;

private:
    QTimer* m_downloadTimer;
    QTimer* m_indicatorTimer;
    QLabel* m_indicator;
    FetchLimits m_limits;
    // This feed has told of a failure and has not downloaded well since.
    bool m_failureAnnounced = false;
    FeedWorkers m_workers;
};
