#include "app/SettingsForm.h"
#include "app/SidebarAssembly.h"
#include "core/LFGlobals.h"
#include "feeds/AdvertFeed.h"
#include "feeds/NewsFeed.h"
#include "feeds/WeatherFeed.h"
#include "shell/MainForm.h"
#include "tests/feeds/FeedsTestSupport.h"
#include "tests/feeds/StandInServer.h"
#include "tests/shell/FakeShellPlatform.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The whole sidebar with its feeds pointed at stand-ins through [Services].
class SidebarFeedsTest : public ::testing::Test
{
protected:
    SidebarFeedsTest()
    {
        // The server matches on the path alone, so the query string the weather request appends
        // does not matter; the last path part must equal the CityID written to the INI below.
        m_server.answer("/weather/local/ABCD0001", fixture("weather.xml"));
        m_server.answer("/news.rss", fixture("rss-real-world.xml"));
        m_server.answer("/lfdesktop/advert/index.php",
                        QByteArray("<ads><a><TITLE>Lanternfly Desktop 2 is out</TITLE><LINK>"
                                   "http://x/1</LINK><CONTENT>Faster search, new weather "
                                   "pictures and a calendar that remembers.</CONTENT></a><b>"
                                   "<TITLE>Tips and tricks</TITLE><LINK>http://x/2</LINK><CONTENT>"
                                   "Right-click any panel for its options.</CONTENT></b></ads>"));
        m_folder.write("Temp.ini", {});
        // %1 is the server's host and port, used for both hosts and inside the news URL; %2 is the
        // port alone, for ProbePort.
        m_folder.write("lanternfly-desktop.INI",
                       QStringLiteral("[Weather]\nCityID=ABCD0001\n[News]\nTimeZone=2\n"
                                      "[Services]\nWeatherHost=%1\nAdvertHost=%1\n"
                                      "ProbeHost=127.0.0.1\nProbePort=%2\n"
                                      "NewsFeed=http://%1/news.rss\n")
                           .arg(m_server.host())
                           .arg(m_server.port())
                           .toUtf8());
        // The weather pictures the build ships beside the program.
        QDir(m_folder.path()).mkpath("Images/Weather");
        // 30.png is the picture for the icon code in weather.xml (WeatherDocumentTest reads 30
        // from it) and na.png the fallback picture; the WeatherPIC check at the end needs the
        // first.
        for (const char* name : {"30.png", "na.png"})
            QFile::copy(QStringLiteral(LF_BIN_DIR "/Images/Weather/") + name,
                        m_folder.filePath(QStringLiteral("Images/Weather/") + name));
    }

    std::unique_ptr<SidebarAssembly> start()
    {
        m_system = std::make_unique<FakeSystemInfo>(m_folder.filePath("lanternfly-desktop"));
        SidebarPlatform platform;
        platform.userFolders = &m_noPictures;
        // The sidebar reads the INI the constructor wrote; the globals, system info and picture
        // folders it is given are fixture members, so they outlive the returned sidebar, which the
        // test body destroys first.
        auto sidebar = std::make_unique<SidebarAssembly>(
            m_globals, *m_system, m_folder.filePath("lanternfly-desktop.INI"), platform);
        sidebar->window().show();
        return sidebar;
    }

    // Lets the timers fire and the workers finish, at most ms.
    static void runFeeds(SidebarAssembly& sidebar, int ms)
    {
        QDeadlineTimer deadline(ms);
        const FeedPanel* feeds[] = {&sidebar.weather(), &sidebar.news(), &sidebar.adverts()};
        QTimer wake;
        // The 10 ms timer makes WaitForMoreEvents return at least that often, so the deadline is
        // checked even when no feed posts anything.
        wake.start(10);
        while (!deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // The loop ends early only when every feed's download timer has an interval above 3000
            // ms and no feed has a running worker; otherwise it runs until ms milliseconds have
            // passed.
            const bool started = std::all_of(std::begin(feeds), std::end(feeds), [](auto* feed) {
                return feed->downloadTimer()->interval() > 3000;
            });
            const bool idle = std::all_of(std::begin(feeds), std::end(feeds),
                                          [](auto* feed) { return feed->runningWorkers() == 0; });
            if (started && idle)
                break;
        }
        // One more pass handles events posted after the last check inside the loop.
        QApplication::processEvents();
    }

    QString text(SidebarAssembly& sidebar, const char* name)
    {
        auto* label = sidebar.window().findChild<QLabel*>(name);
        // A placeholder instead of null lets a missing label show up as a failed comparison rather
        // than a crash.
        return label ? label->text() : QStringLiteral("(missing)");
    }

    TestFolder m_folder;
    StandInServer m_server;
    LFGlobals m_globals;
    std::unique_ptr<FakeSystemInfo> m_system;
    FakeShellPlatform::NoPictures m_noPictures;
};

TEST_F(SidebarFeedsTest, FeedsFillTheirPanelsAndTheOptionMenusReadInOrder)
{
    auto form = start();
    for (const char* menu : {"WeatherOpt", "NewsOpt", "AdverOpt"}) {
        QStringList items;
        // Separators are recorded as "-" so the positions checked below count them, and value()
        // yields an empty string rather than failing when a menu is short.
        for (QAction* action : form->window().findChild<QMenu*>(menu)->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        EXPECT_EQ(items.size(), 5) << menu;
        EXPECT_EQ(items.value(2), "Configure") << menu;
        EXPECT_EQ(items.value(4), "Close") << menu;
    }
    // Configure opens the settings dialog on the feed's tab.
    QString tab;
    // The zero-delay timer is queued before trigger() and runs once an event loop turns. It
    // records which tab the settings dialog shows and rejects the dialog, so tab is set by the
    // time trigger() returns.
    QTimer::singleShot(0, &form->settingsForm(), [&] {
        tab = form->settingsForm().findChild<QTabWidget*>("PC")->currentWidget()->objectName();
        form->settingsForm().reject();
    });
    form->window().findChild<QAction*>("NConfigure")->trigger();
    EXPECT_EQ(tab, "NewsTab");
    for (const char* timer : {"WeatherTimer", "NewsTimer", "AdTimer", "WeatherIsLoadingTimer",
                              "NewsIsLoadingTimer", "AIsLoadingTimer"})
        EXPECT_NE(form->window().findChild<QTimer*>(timer), nullptr) << timer;

    // Allows up to 20 seconds for the three feeds to download and settle.
    runFeeds(*form, 20000);
    // The expected values come from the answers registered in the constructor: weather.xml for
    // temperature and humidity, rss-real-world.xml for the news times, and the inline advert body
    // for the title.
    EXPECT_EQ(text(*form, "TempLabel"), QString::fromUtf8("21°C"));
    EXPECT_EQ(text(*form, "HumidLabel"), "64 %");
    EXPECT_EQ(text(*form, "NTIME1"), "12:15");
    EXPECT_EQ(text(*form, "NTIME2"), "10:30");
    EXPECT_EQ(text(*form, "AdTitle"), "Lanternfly Desktop 2 is out");
    EXPECT_FALSE(form->window().findChild<QLabel*>("WeatherPIC")->pixmap().isNull());

    // The picture goes beside the build tree's tests folder, and a failed save reports that path.
    const QString shot = QStringLiteral(LF_BIN_DIR "/../tests/sidebar-feeds.png");
    EXPECT_TRUE(form->window().grab().save(shot)) << shot.toStdString();
    form->FormDestroy();
}

} // namespace
