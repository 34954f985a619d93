#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class AdvertFeed;
class BD;
class ClockPanel;
class Clock;
class DesktopServices;
class MainForm;
class NewsFeed;
class NodesForm;
class NotePanel;
class Notifier;
class ResultsService;
class ScreenEdgeDock;
class SearchBox;
class SettingsForm;
class ShedulerForm;
class SidebarPanel;
class SidebarSettings;
class SidebarTray;
class Slideshow;
class SystemInfo;
class UrlOpener;
class UserFolders;
class WeatherFeed;
class WeatherSelection;
struct LFGlobals;

// The desktop the sidebar runs on; null members get the real ones. Tests pass
// fakes. The pointed-to objects must outlive the assembly.
struct SidebarPlatform
{
    ScreenEdgeDock* dock = nullptr;
    Notifier* notifier = nullptr;
    UrlOpener* opener = nullptr;
    const Clock* clock = nullptr;
    const UserFolders* userFolders = nullptr;
    // The results server's port; 0 takes any free one (tests running side by side).
    int resultsPort = 4775;
    // Whether a tray host is there to show the icon; null asks the desktop.
    std::function<bool()> trayAvailable;
};

// The panel widgets of the sidebar's column, top to bottom.
struct SidebarPanels
{
    SidebarPanel* clock = nullptr;
    SidebarPanel* weather = nullptr;
    SidebarPanel* search = nullptr;
    SidebarPanel* news = nullptr;
    SidebarPanel* org = nullptr;
    SidebarPanel* ad = nullptr;
    SidebarPanel* node = nullptr;
    SidebarPanel* pic = nullptr;
};

// The sidebar put together: the window with its panels and what fills them,
// then the reminder window, the settings dialog, the index connection and the
// note editor, in that order, all wired to each other. The only place that
// knows every panel; adding one is a change here and in the panel's folder.
class SidebarAssembly
{
public:
    // settingsPath is the settings file. sidebarCreated runs once the sidebar
    // has been created and before the other windows are (the program shows
    // the sidebar there).
    SidebarAssembly(LFGlobals& globals, const SystemInfo& system, QString settingsPath,
                    SidebarPlatform platform = {},
                    const std::function<void()>& sidebarCreated = {});
    ~SidebarAssembly();
    SidebarAssembly(const SidebarAssembly&) = delete;
    SidebarAssembly& operator=(const SidebarAssembly&) = delete;

    // The exit steps: save the settings, stop the results server, drop the
    // shared lists and the dock. A save error is announced, never blocks.
    void FormDestroy();
    // Shows the sidebar with the keyboard in its search box.
    void FocusSearch();

    MainForm& window() const { return *m_window; }
    DesktopServices& services() const { return *m_services; }
    SidebarTray& tray() const;
    SidebarSettings& settings() const { return *m_settings; }
    const SidebarPanels& panels() const { return m_panels; }
    ClockPanel& clock() const { return *m_clock; }
    WeatherFeed& weather() const { return *m_weather; }
    SearchBox& search() const { return *m_search; }
    NewsFeed& news() const { return *m_news; }
    AdvertFeed& adverts() const { return *m_adverts; }
    NotePanel& note() const { return *m_note; }
    ResultsService* resultsService() const { return m_resultsService.get(); }
    ShedulerForm& sheduler() const { return *m_sheduler; }
    SettingsForm& settingsForm() const { return *m_settingsForm; }
    NodesForm& notes() const { return *m_notes; }
    Slideshow& slideshow() const { return *m_slideshow; }
    // Errors reported to the user at start-up.
    QStringList reportedErrors() const { return m_reportedErrors; }

private:
    struct OwnPlatform;
    void buildPanels();
    void FormCreate();
    void buildWindows();
    void connectParts();
    void runStartupStep(const char* what, const std::function<void()>& step);

    LFGlobals& m_globals;
    const SystemInfo& m_system;
    const QString m_settingsPath;
    std::unique_ptr<OwnPlatform> m_own;
    SidebarPlatform m_platform;
    // What the weather panel shows, for the results server's forecast page.
    std::shared_ptr<WeatherSelection> m_weatherSelection;

    QStringList m_pictureFiles;
    QStringList m_reportedErrors;

    std::unique_ptr<DesktopServices> m_services;
    std::unique_ptr<MainForm> m_window;
    // Children of the window.
    QPointer<SidebarTray> m_tray;
    SidebarPanels m_panels;
    ClockPanel* m_clock = nullptr;
    WeatherFeed* m_weather = nullptr;
    SearchBox* m_search = nullptr;
    NewsFeed* m_news = nullptr;
    AdvertFeed* m_adverts = nullptr;
    std::unique_ptr<NotePanel> m_note;
    std::unique_ptr<SidebarSettings> m_settings;
    std::unique_ptr<ResultsService> m_resultsService;

    std::unique_ptr<ShedulerForm> m_sheduler;
    std::unique_ptr<SettingsForm> m_settingsForm;
    std::unique_ptr<BD> m_bd;
    std::unique_ptr<NodesForm> m_notes;
    std::unique_ptr<Slideshow> m_slideshow;
};
