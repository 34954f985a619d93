#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon and its menu: Show, Hide, one check item per panel the user
// may hide, Settings, the index's state with its pause item, and Exit. The
// same menu opens from the title strip.
class SidebarTray : public QObject
{
    Q_OBJECT
public:
    // The menu is a child of window, so that it takes the window's look.
    // trayAvailable tells whether a tray host shows the icon.
    SidebarTray(QWidget* window, std::function<bool()> trayAvailable);
    ~SidebarTray() override;

    QMenu* menu() const { return m_menu; }
    bool available() const { return m_trayAvailable(); }
    // A check item among the panel items, after the ones added before.
    QAction* addPanelItem(const QString& name, const QString& text);
    // Opens the menu at that point of the screen.
    void popUp(const QPoint& at);
    // The icon's own balloon, for notices no notification service took;
    // nothing where there is no tray.
    void showMessage(const QString& title, const QString& text, int icon, int shownMs);
    // The index item: what it says, and whether the index is paused (its
    // check mark). Hidden until first set.
    void setIndexItem(const QString& text, bool paused);
    QAction* indexItem() const { return m_indexItem; }

signals:
    void showRequested();
    void hideRequested();
    void settingsRequested();
    void exitRequested();
    // The menu is about to open: the index item may be brought up to date.
    void menuAboutToShow();
    // The index item was chosen: pause a running index or resume a paused one.
    void indexPauseToggled();

private:
    std::function<bool()> m_trayAvailable;
    QMenu* m_menu = nullptr;
    // Panel items go in before it.
    QAction* m_afterPanelItems = nullptr;
    QAction* m_indexItem = nullptr;
    QSystemTrayIcon* m_icon = nullptr;
};
