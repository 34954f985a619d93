/*
 * Drives a whole sidebar built by SidebarAssembly on a temporary folder, with faked system facts
 * and a faked shell platform. It checks the panel stack, the tray check items, the close controls,
 * the settings round trip, the first-run rule, save failures, the timers the settings form rearms,
 * and the menu style. start() builds the fake system info and the assembly, then shows the window,
 * and markFirstRunDone() must come before it to skip the first-run rule.
 */
#include "shell/MainForm.h"

#include "app/SettingsForm.h"
#include "app/SidebarAssembly.h"
#include "app/SidebarSettings.h"
#include "core/LFGlobals.h"
#include "core/SettingsStore.h"
#include "feeds/NewsFeed.h"
#include "feeds/WeatherFeed.h"
#include "look/SidebarStyle.h"
#include "organizer/OrgPanelController.h"
#include "organizer/ShedulerForm.h"
#include "shell/DockController.h"
#include "shell/SidebarTray.h"
#include "tests/shell/FakeShellPlatform.h"
#include "tests/support/ConfigHome.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

namespace {

class MainFormTest : public ::testing::Test
{
protected:
    // The executable path is the program folder plus a name, so the assembly takes that folder,
    // with a trailing slash, as ProgramFolder; an empty programFolder means the test folder. The
    // settings file stays in the test folder either way. Showing and draining events lets layout
    // and show-time work finish before any check.
    std::unique_ptr<SidebarAssembly> start(int osMajorVersion = 5,
                                           const QString& programFolder = QString())
    {
        m_system = std::make_unique<FakeSystemInfo>(
            (programFolder.isEmpty() ? m_folder.path() : programFolder) + "/lanternfly-desktop",
            osMajorVersion);
        auto sidebar = std::make_unique<SidebarAssembly>(
            m_globals, *m_system, m_folder.filePath("lanternfly-desktop.INI"), m_fakes.platform());
        sidebar->window().show();
        QApplication::processEvents();
        return sidebar;
    }
    // Looks a widget up by object name anywhere under the window; a missing one records a
    // non-fatal failure naming it and comes back null.
    QWidget* child(SidebarAssembly& sidebar, const char* name)
    {
        auto* widget = sidebar.window().findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Searches only the tray menu's children, so actions living on the window, such as AClose or
    // DesktopSearch1, are looked up through window() instead.
    QAction* item(SidebarAssembly& sidebar, const char* name)
    {
        return sidebar.tray().menu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // An empty Temp.ini in the test folder marks the first run as done; start() on a folder
    // without it runs the first-run rule and creates the file.
    void markFirstRunDone() { m_folder.write("Temp.ini", {}); }

    TestFolder m_folder;
    LFGlobals m_globals;
    FakeShellPlatform m_fakes;
    std::unique_ptr<FakeSystemInfo> m_system;
};

TEST_F(MainFormTest, PanelStackInOrderWithDocumentedHeights)
{
    markFirstRunDone();
    auto form = start();
    // Each top is the sum of the heights above it: 0+34=34, 34+77=111, and so on to 707+158=865,
    // where BackImage starts; every panel spans the full 217-pixel width.
    const struct
    {
        const char* name;
        int top;
        int height;
    } expected[] = {{"TopImage", 0, 34},      {"ClockPanel", 34, 77},  {"WeatherPanel", 111, 86},
                    {"SearchPanel", 197, 52}, {"NewsPanel", 249, 103}, {"OrgPanel", 352, 133},
                    {"AdPanel", 485, 114},    {"NodePanel", 599, 108}, {"PicPanel", 707, 158}};
    for (const auto& panel : expected) {
        QWidget* widget = child(*form, panel.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), QRect(0, panel.top, 217, panel.height)) << panel.name;
    }
    EXPECT_EQ(form->window().width(), 217);
    EXPECT_EQ(child(*form, "BackImage")->y(), 865);
    for (const char* name : {"AddImage", "MinimizeImage", "CloseImage"})
        EXPECT_EQ(child(*form, name)->size(), QSize(17, 17)) << name;
    EXPECT_EQ(child(*form, "AddImage")->pos(), QPoint(159, 5));
    EXPECT_EQ(child(*form, "CloseImage")->pos(), QPoint(192, 5));
}

TEST_F(MainFormTest, CheckItemsAndCloseControlsDriveTheStack)
{
    markFirstRunDone();
    auto form = start();
    QWidget* search = child(*form, "SearchPanel");
    const int searchTop = search->y();

    item(*form, "WeatherCheck")->trigger(); // unchecks, then lays out
    QApplication::processEvents();
    EXPECT_FALSE(child(*form, "WeatherPanel")->isVisible());
    // Panels below a hidden one move up by its height: SearchPanel goes from 197 to 111 once the
    // 86-pixel WeatherPanel is gone.
    EXPECT_EQ(search->y(), searchTop - 86);

    item(*form, "WeatherCheck")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(search->y(), searchTop);

    // A close control hides its panel and clears its item.
    QMetaObject::invokeMethod(child(*form, "CCloseImage"), "clicked");
    QApplication::processEvents();
    EXPECT_FALSE(child(*form, "ClockPanel")->isVisible());
    EXPECT_FALSE(item(*form, "ClockCheck")->isChecked());
    EXPECT_FALSE(form->settings().current().ClockShowing);

    // The same through the option menu's Close item.
    form->window().findChild<QAction*>("AClose")->trigger();
    // No events are drained after the trigger, so hiding the panel and clearing AdCheck must
    // happen inside the call.
    EXPECT_FALSE(child(*form, "AdPanel")->isVisible());
    EXPECT_FALSE(item(*form, "AdCheck")->isChecked());
}

TEST_F(MainFormTest, SettingsReachVariablesAndControls)
{
    markFirstRunDone();
    // NewsShowing=0 must hide the news panel, the quotes around CurrNode are dropped on reading,
    // and PagesPer=abc, not a number, falls back to 15.
    m_folder.write("lanternfly-desktop.INI",
                   "[MainForm]\nNewsShowing=0\n[Nodes]\nCurrNode=\"Buy milk\"\n"
                   "[News]\nDefLanguage=Russian\n[Search]\nPagesPer=abc\n");
    auto form = start();
    EXPECT_EQ(m_globals.ProgramFolder, m_folder.path() + "/");
    EXPECT_EQ(m_globals.DefLanguage, "Russian");
    EXPECT_TRUE(m_globals.NewsLocation.contains("russian"));
    EXPECT_EQ(m_globals.PagesPer, 15);
    EXPECT_FALSE(child(*form, "NewsPanel")->isVisible());
    EXPECT_FALSE(item(*form, "NewsCheck")->isChecked());
    EXPECT_EQ(form->window().findChild<QLabel*>("NodeLabel")->text(), "Buy milk");
    for (const char* name : {"NTITLE1", "NCONTENT2", "AdTitle", "AdBody2"})
        EXPECT_TRUE(form->window().findChild<QLabel*>(name)->text().isEmpty()) << name;

    // FormDestroy writes the settings back: the hidden news stays 0, CurrNode loses its quotes and
    // the fallback 15 replaces abc.
    form->FormDestroy();
    const QByteArray saved = m_folder.read("lanternfly-desktop.INI");
    EXPECT_TRUE(saved.contains("NewsShowing=0\n"));
    EXPECT_TRUE(saved.contains("CurrNode=Buy milk\n"));
    EXPECT_TRUE(saved.contains("PagesPer=15\n"));
}

TEST_F(MainFormTest, FirstRunOnASmallScreenHidesTheAdvertsOnce)
{
    // No markFirstRunDone here, so start() runs the first-run rule: on a screen 800 pixels high or
    // less, say 768, the adverts go off; on 1080 they stay on.
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    auto form = start();
    EXPECT_TRUE(QFile::exists(m_folder.filePath("Temp.ini")));
    EXPECT_EQ(item(*form, "AdCheck")->isChecked(), screenHeight > 800);
    EXPECT_EQ(child(*form, "AdPanel")->isVisible(), screenHeight > 800);

    // The user switches them back on: the rule does not come back.
    if (!item(*form, "AdCheck")->isChecked())
        item(*form, "AdCheck")->trigger();
    EXPECT_TRUE(child(*form, "AdPanel")->isVisible());
}

TEST_F(MainFormTest, UnwritableFirstRunMarkerIsReportedOnceAndTheRuleRunsOnce)
{
    // A program folder where Temp.ini cannot be created.
    auto form = start(5, m_folder.filePath("gone"));
    const bool smallScreen = QGuiApplication::primaryScreen()->geometry().height() <= 800;
    EXPECT_EQ(item(*form, "AdCheck")->isChecked(), !smallScreen);
    if (!item(*form, "AdCheck")->isChecked())
        item(*form, "AdCheck")->trigger();
    // Four toggles leave WeatherCheck as it was while relaying the stack four times; neither the
    // rule nor the notice may come back.
    for (int i = 0; i < 4; ++i)
        item(*form, "WeatherCheck")->trigger();
    QApplication::processEvents();

    EXPECT_TRUE(item(*form, "AdCheck")->isChecked());
    EXPECT_TRUE(child(*form, "AdPanel")->isVisible());
    // The error reaches the notifier once, as title and text joined by bars, with no message box.
    ASSERT_EQ(m_fakes.notifier.shown.size(), 1) << m_fakes.notifier.shown.join('\n').toStdString();
    EXPECT_TRUE(m_fakes.notifier.shown[0].startsWith("Error!|Cannot create file \"" +
                                                     m_folder.filePath("gone/Temp.ini")))
        << m_fakes.notifier.shown[0].toStdString();
    EXPECT_TRUE(form->window().findChildren<QMessageBox*>().isEmpty());
}

TEST_F(MainFormTest, DesktopSearchOfferedOnVersionFiveOnly)
{
    markFirstRunDone();
    // Each sidebar here is a temporary that lives only to the end of its check.
    EXPECT_TRUE(start(5)->window().findChild<QAction*>("DesktopSearch1")->isVisible());
    EXPECT_FALSE(start(6)->window().findChild<QAction*>("DesktopSearch1")->isVisible());
}

TEST_F(MainFormTest, SaveErrorAtExitIsAnnouncedAndExitGoesOn)
{
    markFirstRunDone();
    m_folder.write("lanternfly-desktop.INI", "[Weather]\nCityName=Old\n");
    // Read-only for the owner, so the save at exit fails; the failure is logged as a balloon line,
    // FormDestroy returns, and the file keeps its old bytes.
    QFile::setPermissions(m_folder.filePath("lanternfly-desktop.INI"), QFile::ReadOwner);
    auto form = start();
    testing::internal::CaptureStderr();
    form->FormDestroy();
    QApplication::processEvents();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("balloon: Error! | Unable to write to " +
                       m_folder.filePath("lanternfly-desktop.INI").toStdString() +
                       ": the file is read-only\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(m_folder.read("lanternfly-desktop.INI"), "[Weather]\nCityName=Old\n");
}

TEST_F(MainFormTest, SettingsFileThatCouldNotBeReadIsNeverWrittenOver)
{
    // Unreadable at start-up (here a folder in its place), the user's file by exit.
    markFirstRunDone();
    const QString path = m_folder.filePath("lanternfly-desktop.INI");
    QDir().mkpath(path);
    testing::internal::CaptureStderr();
    auto form = start();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("cannot read the settings file " + path.toStdString()), std::string::npos)
        << log;
    // Defaults, not zeros, while the file is out of reach.
    EXPECT_EQ(m_globals.settings(), SettingsValues{});
    EXPECT_EQ(form->settings().current(), SettingsValues{});

    // Once a real file is back, save() still refuses with SettingsWriteError and FormDestroy
    // leaves the user's bytes untouched.
    QDir().rmdir(path);
    m_folder.write("lanternfly-desktop.INI", "[Search]\nPagesPer=40\n[MainForm]\nIsAppBar=0\n");
    EXPECT_THROW(form->settings().save(), SettingsWriteError);
    form->FormDestroy();
    QApplication::processEvents();
    EXPECT_EQ(m_folder.read("lanternfly-desktop.INI"),
              "[Search]\nPagesPer=40\n[MainForm]\nIsAppBar=0\n");
}

TEST_F(MainFormTest, SavedSettingsRearmTheTimersOfThePartsThatFollowThem)
{
    // Save writes the autostart entry and the indexing profile there.
    TemporaryConfigHome configHome;
    markFirstRunDone();
    auto sidebar = start();
    sidebar->settingsForm().show();
    // SaveExecute runs on the shown settings form; afterwards the weather, news, scheduler refresh
    // and dock timers are active at 200, 600, 100 and 2500 ms.
    sidebar->settingsForm().SaveExecute();
    // Weather and news fetched anew, the upcoming events rebuilt, the sidebar docked or floated.
    const std::pair<QTimer*, int> rearmed[] = {{sidebar->weather().downloadTimer(), 200},
                                               {sidebar->news().downloadTimer(), 600},
                                               {sidebar->sheduler().panel()->refreshTimer(), 100},
                                               {sidebar->window().dock().appBarTimer(), 2500}};
    for (const auto& [timer, interval] : rearmed) {
        EXPECT_TRUE(timer->isActive()) << timer->objectName().toStdString();
        EXPECT_EQ(timer->interval(), interval) << timer->objectName().toStdString();
    }
}

TEST_F(MainFormTest, PopupMenusCarryTheRedSideLine)
{
    // setStyle takes ownership of the style, and it stays the application style for later tests in
    // the process.
    QApplication::setStyle(new SidebarStyle);
    markFirstRunDone();
    auto form = start();
    QMenu* menu = form->tray().menu();
    menu->ensurePolished();
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    image.save(QStringLiteral(LF_BIN_DIR "/../tray-menu.png"));
    int red = 0;
    // Counts strongly red pixels in the leftmost kMenuSideLineWidth columns; each comparison adds
    // 1 or 0, and more than 50 are needed.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < SidebarStyle::kMenuSideLineWidth; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            red += pixel.red() > 150 && pixel.green() < 100 && pixel.blue() < 100;
        }
    EXPECT_GT(red, 50) << "no red side line along the menu";
    // The items start right of the line.
    const QRect first = menu->actionGeometry(menu->actions().first());
    EXPECT_GE(first.left(), SidebarStyle::kMenuSideLineWidth);
}

} // namespace
