/*
 * Keeps the sidebar window at the right edge of the primary screen, either docked or floating.
 * Docked, it has its strip reserved through ScreenEdgeDock and its geometry remembered in
 * m_appBarRecord. Floating, it stays on top, aligned to the work area. A single-shot timer makes
 * the decision from IsAppBar, 500 ms after construction and 2.5 s after each later arming. A
 * repeating one-second check restores a docked window, and screen changes restart a 250 ms
 * single-shot timer so a burst of them causes one re-placement. m_docked records whether a strip
 * is currently reserved.
 */
#include "shell/DockController.h"

#include "core/LFGlobals.h"
#include "core/SettingsChange.h"
#include "platform/ScreenEdgeDock.h"
#include "shell/ShellLog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

// Delay before the first docking decision after construction.
constexpr int kFirstDockingMs = 500;
// Delay from the first tick on, and after every docking settings change.
constexpr int kRearmedDockingMs = 2500;
// Period of the repeating alignment check.
constexpr int kAlignCheckMs = 1000;
// Monitor changes come in bursts; the sidebar follows once they settle.
constexpr int kScreensSettleMs = 250;

QTimer* makeTimer(QObject* parent, const char* name, int intervalMs)
{
    auto* timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    return timer;
}

} // namespace

// The timers are children of this object, which is a child of the window, so all of them go with
// the window.
DockController::DockController(QWidget& window, ScreenEdgeDock& dock, const LFGlobals& globals)
    : QObject(&window), m_window(window), m_dock(dock), m_globals(globals),
      m_appBarTimer(makeTimer(this, "AppBarTimer", kFirstDockingMs)),
      m_allignCheckTimer(makeTimer(this, "AllignCheckTimer", kAlignCheckMs)),
      m_screensChangedTimer(makeTimer(this, "ScreensChangedTimer", kScreensSettleMs))
{
    m_appBarTimer->setSingleShot(true);
    connect(m_appBarTimer, &QTimer::timeout, this, &DockController::AppBarTimerTimer);
    m_appBarTimer->start();
    connect(m_allignCheckTimer, &QTimer::timeout, this, &DockController::AllignCheckTimerTimer);
    m_allignCheckTimer->start();

    if (!m_dock.available()) {
        qCInfo(lcShell) << "no X11 session: the sidebar cannot reserve screen space and floats";
        // Without the window manager's state the toolkit keeps it on top.
        m_window.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // Monitors come and go and the primary one changes: the sidebar is placed
    // (and its strip reserved) again once the changes have settled.
    m_screensChangedTimer->setSingleShot(true);
    connect(m_screensChangedTimer, &QTimer::timeout, this, &DockController::followScreens);
    // The watched screen is updated before the timer restarts, so a new primary screen's geometry
    // signals are followed from then on.
    const auto screensChanged = [this] {
        watchPrimaryScreen();
        m_screensChangedTimer->start();
    };
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, screensChanged);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, screensChanged);
    // Also follows the primary screen present at construction.
    watchPrimaryScreen();
}

void DockController::AppBarTimerTimer()
{
    // After this, any start() of the single-shot timer waits 2500 ms. GoAppBar ends opaque itself;
    // the floating path sets opacity here.
    m_appBarTimer->stop();
    m_appBarTimer->setInterval(kRearmedDockingMs);
    if (m_globals.IsAppBar) {
        GoAppBar();
        return;
    }
    GoNoAppBar();
    m_window.setWindowOpacity(1.0);
}

void DockController::applySettingsChange(const SettingsChange& change)
{
    if (!change.concerns(SettingsChange::Docking))
        return;
    // Restarting means several docking changes in quick succession lead to one decision, 2.5 s
    // after the last.
    m_appBarTimer->stop();
    m_appBarTimer->setInterval(kRearmedDockingMs);
    m_appBarTimer->start();
}

void DockController::GoAppBar()
{
    // Invisible while it moves.
    m_window.setWindowOpacity(0.0);
    m_dock.keepAbove(&m_window, false);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024x768 area is assumed. With a 1920x1080 screen and a width of
    // 200, the record is (1720, 0, 200, 1080), since right() is 1919 and 1919 + 1 - 200 = 1720.
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int width = m_window.width();
    m_appBarRecord = QRect(area.right() + 1 - width, area.top(), width, area.height());
    m_window.setGeometry(m_appBarRecord);
    // Pending events, including the new geometry, are handled before the strip is reserved; the
    // window is then placed again at the recorded corner.
    QCoreApplication::processEvents();
    m_dock.reserveRightEdge(&m_window, area, width);
    m_docked = true;
    m_window.move(m_appBarRecord.topLeft());
    m_window.update();
    QCoreApplication::processEvents();
    m_window.setWindowOpacity(1.0);
    m_window.show();
    m_window.raise();
}

void DockController::GoNoAppBar()
{
    // The strip is released and events are handled before the window is aligned, then the window
    // is kept above others.
    m_dock.release(&m_window);
    m_docked = false;
    QCoreApplication::processEvents();
    alignToWorkArea();
    m_dock.keepAbove(&m_window, true);
}

void DockController::prepareShow()
{
    m_dock.prepare(&m_window);
}

void DockController::release()
{
    m_dock.release(&m_window);
    m_docked = false;
}

// Uses the work area (availableGeometry), unlike GoAppBar, which uses the full screen; with no
// primary screen the window is left where it is.
void DockController::alignToWorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    m_window.setGeometry(area.right() + 1 - m_window.width(), area.top(), m_window.width(),
                         area.height());
}

// Returning early for the same screen keeps connections from doubling. The old screen's
// connections to this object are dropped before the new screen is watched, and the QPointer turns
// null when a screen is deleted.
void DockController::watchPrimaryScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == m_watchedScreen)
        return;
    if (m_watchedScreen)
        disconnect(m_watchedScreen, nullptr, this, nullptr);
    m_watchedScreen = screen;
    if (!screen)
        return;
    connect(screen, &QScreen::geometryChanged, this, [this] { m_screensChangedTimer->start(); });
    // A floating, shown sidebar follows work-area changes at once; a docked one is re-placed only
    // through the settle timer.
    connect(screen, &QScreen::availableGeometryChanged, this, [this] {
        if (!m_docked && m_window.isVisible())
            alignToWorkArea();
    });
}

void DockController::followScreens()
{
    // A hidden window is left alone; the next show runs the decision again.
    if (!m_window.isVisible())
        return;
    if (m_globals.IsAppBar)
        GoAppBar();
    else
        alignToWorkArea();
}

// Runs only in docked mode, and makes at most one repair per tick. A height that differs from the
// record gets the whole recorded geometry back. Otherwise, a window not flush with the screen's
// right edge is moved to the recorded corner: with a width of 200 on a 1920-wide screen, any x
// other than 1720.
void DockController::AllignCheckTimerTimer()
{
    if (!m_globals.IsAppBar)
        return;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Something (another program, the window manager on a busy machine) may
    // shrink the docked bar as well as move it: it gets its full strip back.
    if (m_docked && m_window.isVisible() && m_window.height() != m_appBarRecord.height()) {
        m_window.setGeometry(m_appBarRecord);
        return;
    }
    if (m_window.x() == screen->geometry().right() + 1 - m_window.width())
        return;
    // Back to where it was docked, even when the screen has changed since.
    m_window.move(m_appBarRecord.topLeft());
    m_window.update();
}
