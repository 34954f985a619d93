/*
 * Drives one feed's download cycle on the user-interface thread: the download timer's first tick
 * comes after names.firstInterval, and each tick switches it to the derived class's
 * laterInterval() and calls its startRun(). While a run goes on, the indicator timer blinks
 * "Loading..." every 400 ms. The hand-over helpers stop it, announce failures through FeedRules
 * and clear the shared NetErrorShown flag when data is shown. Retrieve rearms the timer to 50 ms.
 * shutdown(), also called by the destructor, stops both timers and the workers.
 */
#include "feeds/FeedPanel.h"

#include "core/LFGlobals.h"
#include "core/SidebarServices.h"
#include "feeds/FeedRules.h"
#include "feeds/FeedsLog.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace {

constexpr int kIndicatorInterval = 400;
constexpr int kRetrieveInterval = 50;

} // namespace

FeedPanel::FeedPanel(LFGlobals& globals, SidebarServices& services, ServiceAddresses addresses,
                     QWidget* panel, QMenu* optionMenu, const Names& names, QObject* parent)
    : QObject(parent), m_globals(globals), m_services(services), m_addresses(std::move(addresses)),
      m_panel(panel), m_downloadTimer(new QTimer(this)), m_indicatorTimer(new QTimer(this)),
      m_indicator(new QLabel(panel)), m_workers(this)
{
    m_downloadTimer->setObjectName(QString::fromLatin1(names.downloadTimer));
    m_downloadTimer->setInterval(names.firstInterval);
    connect(m_downloadTimer, &QTimer::timeout, this, &FeedPanel::downloadTimerTimer);

    m_indicatorTimer->setObjectName(QString::fromLatin1(names.indicatorTimer));
    m_indicatorTimer->setInterval(kIndicatorInterval);
    connect(m_indicatorTimer, &QTimer::timeout, this, &FeedPanel::indicatorTimerTimer);

    m_indicator->setObjectName(QString::fromLatin1(names.indicatorLabel));
    m_indicator->setGeometry(names.indicatorGeometry);
    QFont bold = m_indicator->font();
    bold.setBold(true);
    m_indicator->setFont(bold);

    if (optionMenu) {
        // Retrieve, a separator, Configure, a separator, then the menu's Close.
        QAction* close = optionMenu->actions().value(0);
        auto* retrieve = new QAction(QString::fromLatin1(names.retrieveText), optionMenu);
        retrieve->setObjectName(QString::fromLatin1(names.retrieveItem));
        connect(retrieve, &QAction::triggered, this, &FeedPanel::retrieveClick);
        auto* configure = new QAction(QStringLiteral("Configure"), optionMenu);
        configure->setObjectName(QString::fromLatin1(names.configureItem));
        // Configure stays in the menu, but when names.configurable is false it is disabled and not
        // connected.
        configure->setEnabled(names.configurable);
        if (names.configurable)
            connect(configure, &QAction::triggered, this, &FeedPanel::configureRequested);
        optionMenu->insertAction(close, retrieve);
        optionMenu->insertSeparator(close);
        optionMenu->insertAction(close, configure);
        optionMenu->insertSeparator(close);
    }
    // Started only after its timeout is connected, so the first tick cannot be missed.
    m_downloadTimer->start();
}

FeedPanel::~FeedPanel()
{
    shutdown();
}

void FeedPanel::shutdown()
{
    m_downloadTimer->stop();
    m_indicatorTimer->stop();
    m_workers.shutdown();
}

void FeedPanel::downloadTimerTimer()
{
    // Set before startRun, so only the first tick comes after firstInterval and every later one a
    // full laterInterval apart.
    m_downloadTimer->setInterval(laterInterval());
    startRun();
}

void FeedPanel::indicatorTimerTimer()
{
    // Each 400 ms tick flips the label between "Loading..." and empty.
    if (m_indicator->text().isEmpty())
        m_indicator->setText(QStringLiteral("Loading..."));
    else
        m_indicator->clear();
}

void FeedPanel::retrieveClick()
{
    // Restarting at 50 ms means clicks within that time collapse into one run, and the tick that
    // runs it sets the interval back to laterInterval.
    rearm(kRetrieveInterval);
}

void FeedPanel::rearm(int intervalMs)
{
    m_downloadTimer->stop();
    m_downloadTimer->setInterval(intervalMs);
    m_downloadTimer->start();
}

void FeedPanel::applySettingsChange(const SettingsChange&) {}

void FeedPanel::startLoading()
{
    m_indicatorTimer->start();
}

void FeedPanel::stopLoading()
{
    m_indicatorTimer->stop();
    m_indicator->clear();
}

void FeedPanel::announceFailure(const QString& title, const QString& text)
{
    // Both flags are passed by reference; FeedRules sets both only when the balloon goes out.
    FeedRules::announceFailure(m_globals.NetErrorShown, m_failureAnnounced, m_services, title,
                               text);
    // The indicator stops whether or not a notice was shown.
    stopLoading();
}

void FeedPanel::dataShown(DataSource source)
{
    stopLoading();
    // Data of any source clears the shared flag, so the next failure of any feed is announced.
    // Only a download clears this feed's own flag, so a failing feed showing its cache stays
    // silent.
    m_globals.NetErrorShown = false;
    if (source == DataSource::Download)
        m_failureAnnounced = false;
}

void FeedPanel::openLink(const QString& link)
{
    if (link.isEmpty())
        return;
    // Links that fail isWebLink are logged and not opened.
    if (!FeedRules::isWebLink(link)) {
        qCWarning(lcFeeds).noquote()
            << "not opening" << link << "- a feed's links open only as http or https addresses";
        return;
    }
    m_services.OpenURL(link);
}

void FeedPanel::startWorker(const QString& name,
                            std::function<void(FeedFetcher&, const FeedHandOver&)> body)
{
    // The limits and probe address are captured as copies when the worker starts, so
    // setFetchLimits affects only later runs.
    m_workers.start(name, [limits = m_limits, host = m_addresses.ProbeHost,
                           port = m_addresses.ProbePort, body = std::move(body)](FeedRun& run) {
        // The fetcher is built on the worker thread, bound to this run's cancel flag.
        HttpFetcher fetcher(host, port, limits, run.cancelFlag());
        // Only the newest run of the feed shows and keeps what it got.
        body(fetcher, run.handOvers());
    });
}
