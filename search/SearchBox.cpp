/*
 * Builds the search field and a transparent button area on the panel, and a two-item menu and a
 * ShortRequest action on the window. An event filter turns Enter in the field into
 * SearchEditKeyPress. It turns a left click or a context-menu request on the button area into the
 * menu. The menu items and Enter call search with one of two WebText address builders. search
 * triggers ShortRequest for text shorter than two characters, and ShortRequest shows a warning
 * balloon. An optional QuickSearch, created at most once, sees keys before Enter handling.
 */
#include "search/SearchBox.h"

#include "core/SidebarServices.h"
#include "look/Artwork.h"
#include "search/QuickSearch.h"
#include "search/WebText.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

// Parented to the window, so the box lives as long as the window.
SearchBox::SearchBox(QWidget* panel, QWidget* window, SidebarServices& services)
    : QObject(window), m_edit(new QLineEdit(panel)), m_menu(new QMenu(window)), m_panel(panel),
      m_window(window), m_services(services)
{
    setObjectName(QStringLiteral("SearchBox"));
    m_edit->setObjectName(QStringLiteral("SearchEdit"));
    m_edit->setAccessibleName(QStringLiteral("Search"));
    m_edit->setGeometry(16, 13, 136, 19);
    m_edit->setFrame(false);
    m_edit->setStyleSheet(QStringLiteral("background: #E6E6E6; color: black;"));
    QFont font(QStringLiteral("FuturaFuturisC"));
    font.setPixelSize(13);
    m_edit->setFont(font);
    // The filter lets Enter be seen before the field handles it.
    m_edit->installEventFilter(this);

    m_menu->setObjectName(QStringLiteral("SearchMenu"));
    m_desktopItem = m_menu->addAction(QStringLiteral("Desktop Search"));
    m_desktopItem->setObjectName(QStringLiteral("DesktopSearch1"));
    m_desktopItem->setIcon(Artwork::menuIcon(Artwork::MenuIcon::DesktopSearch));
    m_internetItem = m_menu->addAction(QStringLiteral("Internet Search"));
    m_internetItem->setObjectName(QStringLiteral("InternetSearch1"));
    m_internetItem->setIcon(Artwork::menuIcon(Artwork::MenuIcon::InternetSearch));

    // Transparent: the button is drawn on the panel's background.
    m_activePic = new QWidget(panel);
    m_activePic->setObjectName(QStringLiteral("SearchActivePic"));
    m_activePic->setAccessibleName(QStringLiteral("Search"));
    m_activePic->setGeometry(154, 14, 47, 19);
    m_activePic->setCursor(Qt::PointingHandCursor);
    m_activePic->installEventFilter(this);

    // The warning goes through this window action, so ShortRequestExecute runs via the action's
    // triggered signal.
    m_shortRequest = new QAction(QStringLiteral("ShortRequest"), window);
    m_shortRequest->setObjectName(QStringLiteral("ShortRequest"));
    window->addAction(m_shortRequest);
    connect(m_shortRequest, &QAction::triggered, this, &SearchBox::ShortRequestExecute);
    connect(m_desktopItem, &QAction::triggered, this, &SearchBox::DesktopSearch1Click);
    connect(m_internetItem, &QAction::triggered, this, &SearchBox::InternetSearch1Click);
}

void SearchBox::offerDesktopSearch(bool offered)
{
    // Hiding the desktop item also switches Enter to the internet search.
    m_desktopItem->setVisible(offered);
}

void SearchBox::focusEdit()
{
    m_edit->setFocus(Qt::OtherFocusReason);
    m_edit->selectAll();
}

void SearchBox::enableQuickResults(const QString& catalogPath)
{
    // Created only once; later calls are ignored, even with a different catalogue path.
    if (m_quick)
        return;
    m_quick = new QuickSearch(m_edit, m_panel, m_window, catalogPath, m_services);
    // The quick list's request for all results runs the desktop search, the same as the menu item.
    connect(m_quick, &QuickSearch::allResultsRequested, this, &SearchBox::DesktopSearch1Click);
}

bool SearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // While the list of files shows, its keys are its own.
        if (m_quick && m_quick->handleKey(keyEvent))
            return true;
        const int key = keyEvent->key();
        // Both the main Return key and the keypad Enter search.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            SearchEditKeyPress(QLatin1Char('\r'));
        // The key goes on to the edit field either way.
        return false;
    }
    if (watched == m_activePic) {
        // A left-button release opens the menu at the cursor and is consumed, so nothing else sees
        // it.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            SearchExecute();
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            m_menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    // Other events go through unfiltered.
    return QObject::eventFilter(watched, event);
}

void SearchBox::search(QString (*address)(const QString& text))
{
    const QString text = m_edit->text();
    // Counting code points means a single character outside the basic plane, which takes two
    // UTF-16 units, is still too short. "a" warns and "ab" searches.
    if (text.toUcs4().size() < 2) {
        m_shortRequest->trigger();
        return;
    }
    m_services.OpenURL(address(text));
}

void SearchBox::SearchEditKeyPress(QChar key)
{
    if (key != QLatin1Char('\r'))
        return;
    // The visibility of the desktop item decides the target, so Enter follows whatever
    // offerDesktopSearch last set.
    search(m_desktopItem->isVisible() ? &WebText::desktopSearchAddress
                                      : &WebText::vendorSearchAddress);
}

void SearchBox::SearchExecute()
{
    // The menu opens at the mouse position, not at a fixed point of the button.
    m_menu->popup(QCursor::pos());
}

void SearchBox::DesktopSearch1Click()
{
    search(&WebText::desktopSearchAddress);
}

void SearchBox::InternetSearch1Click()
{
    search(&WebText::vendorSearchAddress);
}

void SearchBox::ShortRequestExecute()
{
    m_services.ShowBaloon(QStringLiteral("Warning!"),
                          QStringLiteral("Query length must be more than one symbol."),
                          SidebarServices::Warning, 5);
}
