/*
 * Builds the tray icon and its menu once, in the constructor, and turns each menu choice into a
 * signal for the window to connect to. Panel check items come later through addPanelItem, each
 * inserted in front of the separator kept in m_afterPanelItems. The index item exists from the
 * start but stays hidden until setIndexItem first fills it; menuAboutToShow gives listeners the
 * moment to refresh it. Balloons go through the icon only while the availability callback reports
 * a tray host.
 */
#include "shell/SidebarTray.h"

#include "look/Artwork.h"
#include "shell/ShellLog.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

// QObject(window) makes the tray a child of the window, so it is deleted with it, and the icon,
// created as a child of this object, goes with it.
SidebarTray::SidebarTray(QWidget* window, std::function<bool()> trayAvailable)
    : QObject(window), m_trayAvailable(std::move(trayAvailable)), m_menu(new QMenu(window))
{
    m_menu->setObjectName(QStringLiteral("TrayMenu"));
    m_menu->addAction(QStringLiteral("Show Lanternfly"), this, &SidebarTray::showRequested)
        ->setObjectName(QStringLiteral("N2"));
    m_menu->addAction(QStringLiteral("Hide"), this, &SidebarTray::hideRequested)
        ->setObjectName(QStringLiteral("Hide1"));
    m_menu->addSeparator()->setObjectName(QStringLiteral("N4"));
    // The anchor for addPanelItem: insertAction puts each new item just before it, so items keep
    // their call order, e.g. adding A then B gives N4, A, B, N7.
    m_afterPanelItems = m_menu->addSeparator();
    m_afterPanelItems->setObjectName(QStringLiteral("N7"));
    QAction* settings =
        m_menu->addAction(QStringLiteral("Settings"), this, &SidebarTray::settingsRequested);
    settings->setObjectName(QStringLiteral("Settings1"));
    settings->setIcon(Artwork::menuIcon(Artwork::MenuIcon::Settings));
    m_indexItem =
        m_menu->addAction(QStringLiteral("Pause indexing"), this, &SidebarTray::indexPauseToggled);
    m_indexItem->setObjectName(QStringLiteral("IndexItem"));
    m_indexItem->setCheckable(true);
    m_indexItem->setVisible(false);
    // Listeners get aboutToShow before the menu paints, in time to set the index item's text and
    // check mark.
    connect(m_menu, &QMenu::aboutToShow, this, &SidebarTray::menuAboutToShow);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N3"));
    QAction* exit = m_menu->addAction(QStringLiteral("Exit"), this, &SidebarTray::exitRequested);
    exit->setObjectName(QStringLiteral("N1"));
    exit->setIcon(Artwork::menuIcon(Artwork::MenuIcon::Exit));

    m_icon = new QSystemTrayIcon(Artwork::trayIcon(), this);
    m_icon->setObjectName(QStringLiteral("TrayIcon1"));
    m_icon->setToolTip(QStringLiteral("Lanternfly"));
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Only Trigger (a plain click) shows the sidebar; any other activation reason
                // emits nothing here, and the right click is left to the context menu set above.
                if (reason == QSystemTrayIcon::Trigger)
                    emit showRequested();
            });
    m_icon->show();
    // Only logged: with no tray host the same menu stays reachable through popUp.
    if (!available())
        qCInfo(lcShell) << "no system tray: the title strip's menu offers every command";
}

SidebarTray::~SidebarTray() = default;

QAction* SidebarTray::addPanelItem(const QString& name, const QString& text)
{
    // Parented to m_menu, which owns and deletes it; it is checkable because its check mark is
    // what the panel's visibility follows.
    auto* item = new QAction(text, m_menu);
    item->setObjectName(name);
    item->setCheckable(true);
    m_menu->insertAction(m_afterPanelItems, item);
    return item;
}

void SidebarTray::setIndexItem(const QString& text, bool paused)
{
    m_indexItem->setText(text);
    m_indexItem->setChecked(paused);
    // Making it visible on every call is harmless; only the first call changes what the menu
    // shows.
    m_indexItem->setVisible(true);
}

void SidebarTray::popUp(const QPoint& at)
{
    m_menu->popup(at);
}

void SidebarTray::showMessage(const QString& title, const QString& text, int icon, int shownMs)
{
    // Without a tray host the notice is dropped here, not queued.
    if (!available())
        return;
    static const QSystemTrayIcon::MessageIcon kIcons[] = {
        QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information, QSystemTrayIcon::Warning,
        QSystemTrayIcon::Critical};
    // The int picks the icon by position in kIcons: 0 none, 1 information, 2 warning, 3 critical.
    // Anything outside 0..3 falls back to none, so 3 shows Critical while -1 or 4 shows no icon.
    m_icon->showMessage(title, text, kIcons[icon >= 0 && icon <= 3 ? icon : 0], shownMs);
}
