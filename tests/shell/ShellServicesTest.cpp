/*
 * Builds one sidebar per test on a temporary folder, with the first-run marker already written and
 * the window not yet shown, and checks the desktop services, the clock and the dock controller
 * against the fakes in FakeShellPlatform. Balloons and opened addresses or files asked for from a
 * worker thread are recorded only once the user-interface thread drains its events. Docking and
 * hiding show up as the strings the fake dock records.
 */
#include "core/LFGlobals.h"
#include "shell/ClockPanel.h"
#include "shell/DesktopServices.h"
#include "shell/DockController.h"
#include "shell/MainForm.h"
#include "tests/shell/FakeShellPlatform.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

class ShellServicesTest : public ::testing::Test
{
protected:
    // m_form, m_services and m_dock point into objects m_sidebar owns; m_sidebar is declared after
    // the globals, fakes and system info, so it is destroyed before them.
    void SetUp() override
    {
        m_folder.write("Temp.ini", {});
        m_system = std::make_unique<FakeSystemInfo>(m_folder.filePath("lanternfly-desktop"));
        m_sidebar = std::make_unique<SidebarAssembly>(
            m_globals, *m_system, m_folder.filePath("lanternfly-desktop.INI"), m_fakes.platform());
        m_form = &m_sidebar->window();
        m_services = &m_sidebar->services();
        m_dock = &m_form->dock();
    }
    QString text(const char* label) { return m_form->findChild<QLabel*>(label)->text(); }

    TestFolder m_folder;
    LFGlobals m_globals;
    FakeShellPlatform m_fakes;
    std::unique_ptr<FakeSystemInfo> m_system;
    std::unique_ptr<SidebarAssembly> m_sidebar;
    MainForm* m_form = nullptr;
    DesktopServices* m_services = nullptr;
    DockController* m_dock = nullptr;
};

TEST_F(ShellServicesTest, BalloonGoesToTheServiceAndTheLogFromAnyThread)
{
    testing::internal::CaptureStderr();
    // From a worker the balloon is queued, so nothing reaches the notifier by join. The log writes
    // the CRLF as a backslash and n, while the notifier gets a real newline, icon 3 and a 10000
    // timeout for the 15 passed.
    std::thread worker([this] {
        m_services->ShowBaloon("Error of recieving News",
                               "Bad Internet Connetion\r\nPlease, check up connection", 3, 15);
    });
    worker.join();
    EXPECT_TRUE(m_fakes.notifier.shown.isEmpty()) << "handled on the user-interface thread";
    QApplication::processEvents();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("balloon: Error of recieving News | Bad Internet Connetion\\nPlease, "
                       "check up connection\n"),
              std::string::npos)
        << log;
    ASSERT_EQ(m_fakes.notifier.shown.size(), 1);
    EXPECT_EQ(
        m_fakes.notifier.shown[0],
        "Error of recieving News|Bad Internet Connetion\nPlease, check up connection|3|10000");
}

TEST_F(ShellServicesTest, OpenUrlEncodesWebAddressesAndIgnoresEmptyOnes)
{
    // Empty addresses are dropped; a web address has its space and non-ASCII bytes
    // percent-encoded, a plain path goes through unchanged, and the loopback address from the
    // worker arrives as given, after the direct calls.
    m_services->OpenURL("");
    m_services->OpenURL("http://h.example/a b?q=\xC3\xA9");
    m_services->OpenURL("/tmp/a b.txt");
    std::thread worker([this] { m_services->OpenURL("http://127.0.0.1:4775/?q=a b"); });
    worker.join();
    QApplication::processEvents();
    EXPECT_EQ(m_fakes.opener.opened, QStringList({"http://h.example/a%20b?q=%C3%A9", "/tmp/a b.txt",
                                                  "http://127.0.0.1:4775/?q=a b"}));
}

// A file is handed over as a file address of its path's bytes, so a name that
// is no UTF-8 still names the very file; Qt passes such escapes on untouched.
TEST_F(ShellServicesTest, OpenFileHandsOverThePathsOwnBytes)
{
    m_services->OpenFile("");
    // The worker's call is queued while the direct one acts at once, so the UTF-8 path comes
    // first; the non-UTF-8 byte stays as the %E9 escape.
    std::thread worker([this] { m_services->OpenFile("/tmp/caf\xe9 menu.txt"); });
    worker.join();
    m_services->OpenFile("/tmp/caf\xc3\xa9.txt");
    QApplication::processEvents();
    EXPECT_EQ(m_fakes.opener.opened,
              QStringList({"file:///tmp/caf%C3%A9.txt", "file:///tmp/caf%E9%20menu.txt"}));
    EXPECT_EQ(QUrl::fromEncoded("file:///tmp/caf%E9%20menu.txt", QUrl::TolerantMode).toEncoded(),
              "file:///tmp/caf%E9%20menu.txt");
}

// Also run under LC_ALL=de_DE.UTF-8 (see CMakeLists.txt), where the names must be German.
TEST_F(ShellServicesTest, ClockBlinksAndSpeaksTheUserLocale)
{
    const QLocale locale = QLocale::system();
    // Before any tick the label reads 00:00; ticks alternate a space and a colon, so after 09 05
    // and 09:05 the third tick, at 21:05, shows a space.
    EXPECT_EQ(text("TimeLabel"), "00:00");
    m_sidebar->clock().ClockTimerTimer();
    EXPECT_EQ(text("TimeLabel"), "09 05");
    m_sidebar->clock().ClockTimerTimer();
    EXPECT_EQ(text("TimeLabel"), "09:05");
    m_fakes.clock.set(QDateTime(QDate(2026, 12, 11), QTime(21, 5)));
    m_sidebar->clock().ClockTimerTimer();
    EXPECT_EQ(text("TimeLabel"), "21 05");
    EXPECT_EQ(text("DayOfWeek"), locale.dayName(5));
    EXPECT_EQ(text("LDate"), locale.monthName(12) + " 11 2026");
    if (locale.language() == QLocale::German) {
        EXPECT_EQ(text("DayOfWeek"), "Freitag");
        EXPECT_EQ(text("LDate"), "Dezember 11 2026");
    }
}

TEST_F(ShellServicesTest, DockingFollowsIsAppBar)
{
    // IsAppBar is set before the first show, so showing docks: the fake dock sees prepare first,
    // then a 217-pixel reservation at the screen's right edge.
    m_globals.IsAppBar = true;
    m_form->show();
    QApplication::processEvents();
    EXPECT_EQ(m_fakes.dock.calls.first(), "prepare");
    EXPECT_TRUE(m_fakes.dock.calls.contains(
        "reserve 217 of " + QString::number(QGuiApplication::primaryScreen()->geometry().width())));
    EXPECT_EQ(m_dock->AppBarRecord().width(), 217);
    EXPECT_EQ(m_dock->AppBarRecord().right(), QGuiApplication::primaryScreen()->geometry().right());
    EXPECT_EQ(m_form->windowOpacity(), 1.0);

    // Moved away, it comes back to where it was docked.
    m_form->move(10, 10);
    // Called directly instead of waiting for the timer: it puts the form back on AppBarRecord,
    // position and size alike.
    m_dock->AllignCheckTimerTimer();
    EXPECT_EQ(m_form->pos(), m_dock->AppBarRecord().topLeft());
    // Shrunk, it gets the screen's full height back.
    m_form->resize(m_form->width(), 300);
    m_dock->AllignCheckTimerTimer();
    EXPECT_EQ(m_form->geometry(), m_dock->AppBarRecord());

    // Hidden, it gives its strip back and stays transparent.
    m_fakes.dock.calls.clear();
    m_form->HideApp();
    EXPECT_EQ(m_fakes.dock.calls, QStringList({"release", "above"}));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(m_form->windowOpacity(), 0.0);

    // Floating: no strip, on top, re-armed timer runs 2.5 s later.
    m_globals.IsAppBar = false;
    m_fakes.dock.calls.clear();
    // With IsAppBar off, no strip is reserved and the window is only kept above; the timer's
    // interval is set but it is left stopped.
    m_form->ShowApp();
    EXPECT_FALSE(m_fakes.dock.calls.filter("reserve").size());
    EXPECT_TRUE(m_fakes.dock.calls.contains("above"));
    EXPECT_EQ(m_dock->appBarTimer()->interval(), 2500);
    EXPECT_FALSE(m_dock->appBarTimer()->isActive());
    EXPECT_EQ(m_form->windowOpacity(), 1.0);
}

TEST_F(ShellServicesTest, WithoutATrayTheFirstHideSaysHowToShowTheSidebarAgain)
{
    m_form->show();
    QApplication::processEvents();
    // Two hide and toggle rounds with no tray host: only the first hide posts the notice on how to
    // bring the sidebar back.
    for (int i = 0; i < 2; ++i) {
        m_form->HideApp();
        EXPECT_FALSE(m_form->isVisible());
        m_form->ToggleApp();
        EXPECT_TRUE(m_form->isVisible());
    }
    ASSERT_EQ(m_fakes.notifier.shown.size(), 1);
    EXPECT_TRUE(m_fakes.notifier.shown[0].contains("start Lanternfly Desktop again to show it"))
        << m_fakes.notifier.shown[0].toStdString();

    // Hidden, a bound key brings it back with the keyboard in the search box.
    m_form->ToggleApp();
    EXPECT_FALSE(m_form->isVisible());
    // FocusSearch both shows the hidden window and puts focus in SearchEdit.
    m_sidebar->FocusSearch();
    QApplication::processEvents();
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_form->focusWidget(), m_form->findChild<QWidget*>("SearchEdit"));
}

TEST_F(ShellServicesTest, WithATrayHidingSaysNothing)
{
    // The tray host is switched on before showing; with it, hiding posts no notice.
    m_fakes.trayHost = true;
    m_form->show();
    m_form->HideApp();
    QApplication::processEvents();
    EXPECT_TRUE(m_fakes.notifier.shown.isEmpty());
}

} // namespace
