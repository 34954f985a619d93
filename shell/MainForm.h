#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class DockController;
class QAction;
class QMenu;
class QVBoxLayout;
class ScreenEdgeDock;
class SidebarPanel;
class SidebarServices;
struct LFGlobals;

// The sidebar window: a frameless column at the right screen edge holding the
// title strip and the stack of panels that the caller adds, top to bottom.
// It shows and hides itself, docks through its DockController, and runs the
// first-run rule; what fills the panels is not its business.
class MainForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 217;

    // trayAvailable tells whether a tray host shows the icon.
    MainForm(LFGlobals& globals, ScreenEdgeDock& dock, SidebarServices& services,
             std::function<bool()> trayAvailable, QWidget* parent = nullptr);
    ~MainForm() override;

    // A panel below the ones added so far, with the background picture of its
    // name and its height.
    SidebarPanel* addPanel(const QString& name, int height);
    // A panel the user may hide: shown while checkItem is checked (DrawItems).
    void addSwitch(SidebarPanel* panel, QAction* checkItem);
    // On a panel of addSwitch: a close picture at at that hides it.
    void addCloseControl(SidebarPanel* panel, const QString& name, QPoint at);
    // The right-click menu of a panel of addSwitch, holding its Close item;
    // its owner adds items before that.
    QMenu* addOptionMenu(SidebarPanel* panel, const QString& menuName, const QString& closeName);
    // The panel the first-run rule hides on small screens (one of addSwitch).
    void setSmallScreenPanel(SidebarPanel* panel) { m_smallScreenPanel = panel; }

    DockController& dock() const { return *m_dock; }

    // Showing prepares the dock's window state first: the window manager
    // forgets it whenever the window hides.
    void setVisible(bool visible) override;

public slots:
    void CloseApp();
    void ShowApp();
    void HideApp();
    // Hides a shown sidebar, shows a hidden one.
    void ToggleApp();
    // Shows the switched panels after their check items; the first call per
    // process also runs the first-run rule.
    void DrawItems();

signals:
    // The "+" of the title strip or a right click on it: the tray's menu at
    // that point of the screen.
    void menuRequested(const QPoint& at);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Switch
    {
        SidebarPanel* panel;
        QAction* checkItem;
    };

    void buildActions();
    void buildTitleStrip();
    void layOutColumn();
    void hidePanel(SidebarPanel* panel);
    void applyFirstRunRule();

    LFGlobals& m_globals;
    SidebarServices& m_services;
    std::function<bool()> m_trayAvailable;
    bool m_firstRunRuleDone = false;
    bool m_closing = false;
    // Told once that without a tray a second start shows the sidebar again.
    bool m_toldHowToShowAgain = false;

    QWidget* m_column = nullptr;
    QVBoxLayout* m_stack = nullptr;
    DockController* m_dock = nullptr;
    std::vector<Switch> m_switches;
    SidebarPanel* m_smallScreenPanel = nullptr;
};
