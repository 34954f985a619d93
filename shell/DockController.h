#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QScreen;
class QTimer;
class QWidget;
class ScreenEdgeDock;
struct LFGlobals;
struct SettingsChange;

// Docks the sidebar at the right edge of the primary monitor, reserving its
// strip of the screen, or floats it on top there (IsAppBar). Decides again at
// every show, when AppBarTimer ticks, and once monitors have stopped changing;
// AllignCheckTimer brings a docked sidebar back when something moved it.
class DockController : public QObject
{
    Q_OBJECT
public:
    DockController(QWidget& window, ScreenEdgeDock& dock, const LFGlobals& globals);

    // The docking decision after the current IsAppBar.
    void AppBarTimerTimer();
    void GoAppBar();
    void GoNoAppBar();
    void AllignCheckTimerTimer();
    // Before every show, while the window is not shown.
    void prepareShow();
    // Gives the reserved strip back (exit).
    void release();
    // A saved setting takes effect at the timer's next tick.
    void applySettingsChange(const SettingsChange& change);

    // The strip reserved at the last docking (the screen's right edge).
    QRect AppBarRecord() const { return m_appBarRecord; }
    QTimer* appBarTimer() const { return m_appBarTimer; }

private:
    void alignToWorkArea();
    // Follows the primary screen's geometry; called again when it changes.
    void watchPrimaryScreen();
    // Docks or floats the shown sidebar again on the current primary monitor.
    void followScreens();

    QWidget& m_window;
    ScreenEdgeDock& m_dock;
    const LFGlobals& m_globals;
    bool m_docked = false;
    QRect m_appBarRecord;
    QTimer* m_appBarTimer;
    QTimer* m_allignCheckTimer;
    QTimer* m_screensChangedTimer;
    QPointer<QScreen> m_watchedScreen;
};
