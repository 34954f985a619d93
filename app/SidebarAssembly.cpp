/*
 * Builds the whole sidebar in a fixed sequence inside the constructor. It first fills in real
 * desktop objects for any platform hook left null, then creates the window and tray and adds each
 * panel with what fills it. Next it loads the settings and starts the results server, then creates
 * the reminder window, settings dialog, note editor and slideshow, and finally connects tray, feed
 * and settings signals. Start-up steps that may throw run through runStartupStep, so one failure
 * is reported without stopping the rest. FormDestroy is the exit path: it saves the settings,
 * stops the server and releases the dock.
 */
#include "app/SidebarAssembly.h"

#include "app/AppLog.h"
#include "app/IndexTrayItem.h"
#include "app/SettingsForm.h"
#include "app/SidebarSettings.h"
#include "app/UserFileLayout.h"
#include "core/LFGlobals.h"
#include "core/SettingsChange.h"
#include "core/SettingsStore.h"
#include "core/UrlEncoding.h"
#include "feeds/AdvertFeed.h"
#include "feeds/HttpFetcher.h"
#include "feeds/NewsFeed.h"
#include "feeds/ServiceAddresses.h"
#include "feeds/WeatherFeed.h"
#include "feeds/WeatherSelection.h"
#include "indexer/IndexerPaths.h"
#include "organizer/NodesForm.h"
#include "organizer/NotePanel.h"
#include "organizer/OrgPanelController.h"
#include "organizer/ShedulerForm.h"
#include "pictures/Slideshow.h"
#include "platform/Clock.h"
#include "platform/Notifier.h"
#include "platform/ScreenEdgeDock.h"
#include "platform/SystemInfo.h"
#include "platform/UrlOpener.h"
#include "platform/UserFolders.h"
#include "search/BD.h"
#include "search/ResultsRequestHandler.h"
#include "search/ResultsService.h"
#include "search/SearchBox.h"
#include "search/WeatherPages.h"
#include "shell/ClockPanel.h"
#include "shell/DesktopServices.h"
#include "shell/DockController.h"
#include "shell/MainForm.h"
#include "shell/SidebarPanel.h"
#include "shell/SidebarTray.h"

#include <QMessageBox>
#include <QSystemTrayIcon>

#include <exception>

namespace {

// A panel the user may hide: its tray menu item, the close picture on it and,
// where it has one, its option menu with the Close item.
struct SwitchedPanel
{
    const char* name;
    int height;
    // The tray menu's check item, by object name and shown text; addSwitch ties it to the panel's
    // visibility.
    const char* checkItem;
    const char* checkText;
    // The close picture's object name and its position on the panel.
    const char* closeControl;
    QPoint closeAt;
    // Left null for a panel without an option menu; buildPanels passes no menu pointer for the
    // clock panel, so these are never read for it.
    const char* optionMenu = nullptr;
    const char* closeItem = nullptr;
};

// Heights of the panels' background pictures, which the panels take on.
constexpr SwitchedPanel kClockPanel{"ClockPanel",  77,      "ClockCheck", "Clock",
                                    "CCloseImage", {197, 3}};
constexpr SwitchedPanel kWeatherPanel{"WeatherPanel", 86,       "WeatherCheck", "Weather",
                                      "WCloseImage",  {197, 3}, "WeatherOpt",   "WClose"};
constexpr SwitchedPanel kNewsPanel{"NewsPanel",   103,      "NewsCheck", "News",
                                   "NCloseImage", {197, 1}, "NewsOpt",   "NClose"};
constexpr SwitchedPanel kAdPanel{"AdPanel", 114,      "AdCheck",  "Advertizing",
                                 "Image1",  {190, 3}, "AdverOpt", "AClose"};
// Heights of the panels that cannot be hidden: they get no tray item, close picture or option
// menu.
constexpr int kSearchHeight = 52;
constexpr int kOrgHeight = 133;
constexpr int kNodeHeight = 108;
constexpr int kPicHeight = 158;

} // namespace

// The real desktop for what the caller did not pass.
struct SidebarAssembly::OwnPlatform
{
    // Each member is set only when the matching SidebarPlatform pointer was null, and owns the
    // object that pointer is then aimed at.
    std::unique_ptr<ScreenEdgeDock> dock;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<UrlOpener> opener;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<UserFolders> userFolders;
};

SidebarAssembly::SidebarAssembly(LFGlobals& globals, const SystemInfo& system, QString settingsPath,
                                 SidebarPlatform platform,
                                 const std::function<void()>& sidebarCreated)
    : m_globals(globals), m_system(system), m_settingsPath(std::move(settingsPath)),
      m_own(std::make_unique<OwnPlatform>()), m_platform(std::move(platform)),
      m_weatherSelection(std::make_shared<WeatherSelection>())
{
    // Each fallback is owned by m_own and its raw pointer copied into m_platform, so later code
    // reads m_platform alone, whether the caller passed a fake or not.
    if (!m_platform.dock)
        m_platform.dock = (m_own->dock = std::make_unique<X11ScreenEdgeDock>()).get();
    if (!m_platform.notifier)
        m_platform.notifier = (m_own->notifier = std::make_unique<FreedesktopNotifier>()).get();
    if (!m_platform.opener)
        m_platform.opener = (m_own->opener = std::make_unique<DesktopUrlOpener>()).get();
    if (!m_platform.clock)
        m_platform.clock = (m_own->clock = std::make_unique<Clock>()).get();
    if (!m_platform.userFolders)
        m_platform.userFolders = (m_own->userFolders = std::make_unique<XdgUserFolders>()).get();
    if (!m_platform.trayAvailable)
        m_platform.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;

    // Without a notification service the tray icon's own balloon shows a notice.
    m_services = std::make_unique<DesktopServices>(
        *m_platform.notifier, *m_platform.opener,
        [this](const QString& title, const QString& text, int icon, int shownMs) {
            // m_tray is a QPointer assigned after this lambda is made, so a notice arriving before
            // the tray exists, or after it is deleted, is dropped.
            if (m_tray)
                m_tray->showMessage(title, text, icon, shownMs);
        });
    m_window = std::make_unique<MainForm>(m_globals, *m_platform.dock, *m_services,
                                          m_platform.trayAvailable);
    m_tray = new SidebarTray(m_window.get(), m_platform.trayAvailable);
    // buildPanels must come first: FormCreate uses m_weather, m_search and m_settings, which it
    // creates, and loading the settings sets the check items and note it collects.
    buildPanels();
    FormCreate();
    if (sidebarCreated)
        sidebarCreated();
    // connectParts needs the settings dialog and reminder window made here, so it runs last.
    buildWindows();
    connectParts();
}

SidebarAssembly::~SidebarAssembly() = default;

SidebarTray& SidebarAssembly::tray() const
{
    return *m_tray;
}

void SidebarAssembly::buildPanels()
{
    MainForm& window = *m_window;
    // Adds one hideable panel with its tray check item, written through checkItem into the
    // settings' held pointers, its switch and its close picture. Only when menu is non-null does
    // it also add the option menu with its Close item, returning that menu through menu.
    const auto switched = [&](const SwitchedPanel& switchedPanel, QAction** checkItem,
                              QMenu** menu) {
        SidebarPanel* panel =
            window.addPanel(QString::fromLatin1(switchedPanel.name), switchedPanel.height);
        *checkItem = m_tray->addPanelItem(QString::fromLatin1(switchedPanel.checkItem),
                                          QString::fromLatin1(switchedPanel.checkText));
        window.addSwitch(panel, *checkItem);
        window.addCloseControl(panel, QString::fromLatin1(switchedPanel.closeControl),
                               switchedPanel.closeAt);
        if (menu)
            *menu = window.addOptionMenu(panel, QString::fromLatin1(switchedPanel.optionMenu),
                                         QString::fromLatin1(switchedPanel.closeItem));
        return panel;
    };
    // Gathers the widgets whose state is saved with the settings; it is filled as panels are built
    // and handed to SidebarSettings at the end.
    SidebarSettings::Held held;
    // Reused for each feed: each feed takes it right after its switched call, before the next call
    // overwrites it.
    QMenu* menu = nullptr;
    // The service addresses come straight from the settings file, before FormCreate loads the
    // settings.
    const ServiceAddresses feeds = ServiceAddresses::fromSettingsFile(m_settingsPath);

    m_panels.clock = switched(kClockPanel, &held.clockShowing, nullptr);
    m_clock = new ClockPanel(m_panels.clock, *m_platform.clock);

    m_panels.weather = switched(kWeatherPanel, &held.weatherShowing, &menu);
    m_weather = new WeatherFeed(m_globals, *m_services, feeds, m_panels.weather, menu, &window);
    m_weather->shareSelection(m_weatherSelection);

    m_panels.search = window.addPanel(QStringLiteral("SearchPanel"), kSearchHeight);
    m_search = new SearchBox(m_panels.search, &window, *m_services);
    m_search->enableQuickResults(IndexerPaths::catalogPath());

    m_panels.news = switched(kNewsPanel, &held.newsShowing, &menu);
    m_news = new NewsFeed(m_globals, *m_services, feeds, m_panels.news, menu, &window);

    // The reminder window fills it once it exists.
    m_panels.org = window.addPanel(QStringLiteral("OrgPanel"), kOrgHeight);

    m_panels.ad = switched(kAdPanel, &held.adShowing, &menu);
    m_adverts = new AdvertFeed(m_globals, *m_services, feeds, m_panels.ad, menu, &window);
    window.setSmallScreenPanel(m_panels.ad);

    m_panels.node = window.addPanel(QStringLiteral("NodePanel"), kNodeHeight);
    m_note = std::make_unique<NotePanel>(m_panels.node);
    // The note's text is loaded and saved with the settings, so its panel must exist before
    // SidebarSettings is made.
    held.note = m_note.get();

    // The slideshow fills it once the note editor exists.
    m_panels.pic = window.addPanel(QStringLiteral("PicPanel"), kPicHeight);

    // Made last, because held must by now point at every check item and at the note;
    // SidebarSettings dereferences them unchecked.
    m_settings = std::make_unique<SidebarSettings>(m_globals, m_settingsPath, held);
}

void SidebarAssembly::runStartupStep(const char* what, const std::function<void()>& step)
{
    // A failing step is reported and start-up goes on with the next one, so
    // that the sidebar still comes up with whatever works.
    try {
        step();
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        qCWarning(lcApp).noquote() << QString::fromLatin1(what) + QStringLiteral(": ") + text;
        // Kept for reportedErrors(), alongside the log line and the box.
        m_reportedErrors << text;
        // Not modal: start-up and the timers go on while the message is up.
        auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Lanternfly Desktop"),
                                    text, QMessageBox::Ok, m_window.get());
        box->setObjectName(QStringLiteral("ErrorReport"));
        // Deletes itself once closed, since no pointer to it is kept.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }
}

void SidebarAssembly::FormCreate()
{
    // The folders are derived from the executable's location and stored in the globals before any
    // step that reads them; a failure preparing them does not stop the settings load.
    const UserFileLayout files = UserFileLayout::forExecutable(m_system.executablePath());
    m_globals.ProgramFolder = files.dataFolder();
    m_globals.UserConfigFolder = files.configFolder();
    m_globals.UserDataFolder = files.userDataFolder();
    m_globals.UserCacheFolder = files.cacheFolder();
    runStartupStep("user files", [&files] { files.prepare(); });
    runStartupStep("load settings", [this] { m_settings->load(); });
    // The handler's WeatherPages is given the same shared WeatherSelection that the weather feed
    // got in buildPanels, so the forecast page sees what the panel shows.
    runStartupStep("results server", [this] {
        m_resultsService = std::make_unique<ResultsService>(
            *m_services, m_globals.ProgramFolder, m_globals.PagesPer,
            &UrlEncoding::encodeWebAddress, BD::catalogStatements());
        m_weather->publishSelection();
        m_resultsService->handler().setWeatherPages(std::make_unique<WeatherPages>(
            m_weatherSelection, m_globals.ProgramFolder, m_globals.UserCacheFolder));
        m_resultsService->start(m_platform.resultsPort);
        // The port taken, which tests leave to the system.
        const int port =
            m_resultsService->port() > 0 ? m_resultsService->port() : m_platform.resultsPort;
        m_weather->setForecastPage(QStringLiteral("http://127.0.0.1:%1/weather").arg(port));
    });
    // Runs outside runStartupStep, and whether or not the steps above failed.
    m_window->DrawItems();
    // The lists exist from construction on; nothing here can leave them missing.
    m_pictureFiles.clear();
    // Desktop search is offered only when the system reports major version 5.
    m_search->offerDesktopSearch(m_system.osMajorVersion() == 5);
}

void SidebarAssembly::buildWindows()
{
    // The reminder window fills the org panel that buildPanels left empty.
    m_sheduler =
        std::make_unique<ShedulerForm>(m_globals, *m_services, m_panels.org, m_platform.clock);

    SettingsFormHooks hooks;
    // Save goes through SidebarSettings, which throws SettingsWriteError when the file could not
    // be read at start-up.
    hooks.saveSettings = [this] {
        m_settings->save();
    };
    hooks.executablePath = m_system.executablePath();
    const ServiceAddresses services = ServiceAddresses::fromSettingsFile(m_settingsPath);
    m_sheduler->startSubscriptions(
        {m_settingsPath, m_globals.UserCacheFolder, services.ProbeHost, services.ProbePort},
        m_globals.NetErrorShown);
    hooks.weatherHost = services.WeatherHost;
    hooks.openMeteoGeocodingUrl = services.OpenMeteoGeocodingUrl;
    // Captures the addresses by value, so each city search can build its own fetcher after
    // buildWindows returns; cancel is passed on so that a search can be stopped.
    hooks.makeFetcher =
        [services](const std::atomic<bool>* cancel) -> std::unique_ptr<FeedFetcher> {
        return std::make_unique<HttpFetcher>(services.ProbeHost, services.ProbePort, FetchLimits{},
                                             cancel);
    };
    hooks.services = m_services.get();
    // showError, showInformation and chooseFolder stay empty, which their comments in the hooks
    // take as the defaults.
    m_settingsForm = std::make_unique<SettingsForm>(m_globals, std::move(hooks), m_window.get());

    m_bd = std::make_unique<BD>();
    m_notes = std::make_unique<NodesForm>();
    // Attaches to the note panel's label, so m_note must already exist.
    m_notes->attachNote(m_note->label());
    m_slideshow = std::make_unique<Slideshow>(*m_panels.pic, m_pictureFiles, m_globals.PictureIndex,
                                              *m_services, *m_platform.userFolders);
}

void SidebarAssembly::connectParts()
{
    MainForm* window = m_window.get();
    QObject::connect(m_tray, &SidebarTray::showRequested, window, &MainForm::ShowApp);
    QObject::connect(m_tray, &SidebarTray::hideRequested, window, &MainForm::HideApp);
    QObject::connect(m_tray, &SidebarTray::exitRequested, window, &MainForm::CloseApp);
    // The window's menu request pops up the tray's menu.
    QObject::connect(window, &MainForm::menuRequested, m_tray, &SidebarTray::popUp);
    new IndexTrayItem(*m_tray, *m_services);

    SettingsForm* settings = m_settingsForm.get();
    QObject::connect(m_tray, &SidebarTray::settingsRequested, settings, &SettingsForm::GoSettings);
    QObject::connect(m_weather, &FeedPanel::configureRequested, settings,
                     &SettingsForm::WConfigureClick);
    QObject::connect(m_news, &FeedPanel::configureRequested, settings,
                     &SettingsForm::NConfigureClick);

    // Each part that follows the settings re-arms its own work.
    QObject::connect(settings, &SettingsForm::settingsChanged, m_weather,
                     &FeedPanel::applySettingsChange);
    QObject::connect(settings, &SettingsForm::settingsChanged, m_news,
                     &FeedPanel::applySettingsChange);
    // When the reminder window has no panel controller, nothing of it follows the settings.
    if (OrgPanelController* org = m_sheduler->panel())
        QObject::connect(settings, &SettingsForm::settingsChanged, org,
                         &OrgPanelController::applySettingsChange);
    QObject::connect(settings, &SettingsForm::settingsChanged, &window->dock(),
                     &DockController::applySettingsChange);
    // Only a change concerning Search reaches the results server, which then takes the new
    // PagesPer. The server is absent if its start-up step failed before creating it. With window
    // as context, the connection ends when the window is destroyed.
    QObject::connect(settings, &SettingsForm::settingsChanged, window,
                     [this](const SettingsChange& change) {
                         if (change.concerns(SettingsChange::Search) && m_resultsService)
                             m_resultsService->setPagesPer(m_globals.PagesPer);
                     });
}

void SidebarAssembly::FocusSearch()
{
    // Shown first if hidden, then raised and activated so the keyboard reaches the search box.
    if (!m_window->isVisible())
        m_window->ShowApp();
    m_window->raise();
    m_window->activateWindow();
    m_search->focusEdit();
}

void SidebarAssembly::FormDestroy()
{
    try {
        // Throws SettingsWriteError when the file was not read at start-up; the user gets a
        // balloon and the exit steps go on.
        m_settings->save();
    } catch (const SettingsWriteError& error) {
        // Never a modal box here: it would hold up a logout.
        m_services->ShowBaloon(QStringLiteral("Error!"), error.explanation(), 3, 15);
    }
    // Stops the results server before the lists and the dock are dropped.
    m_resultsService.reset();
    m_pictureFiles.clear();
    m_window->dock().release();
}
