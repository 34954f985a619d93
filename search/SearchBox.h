#pragma once

#include <QObject>
#include <QString>

class QAction;
class QLineEdit;
class QMenu;
class QWidget;
class QuickSearch;
class SidebarServices;

// The search panel: Enter in SearchEdit searches the desktop (or the
// internet where the desktop search is not offered), the button area
// SearchActivePic opens SearchMenu, and a text shorter than two characters
// raises the ShortRequest warning instead.
class SearchBox : public QObject
{
    Q_OBJECT
public:
    // Puts SearchEdit and SearchActivePic on panel; SearchMenu and the action
    // ShortRequest belong to window.
    SearchBox(QWidget* panel, QWidget* window, SidebarServices& services);

    // Whether the menu offers the desktop search (DesktopSearch1).
    void offerDesktopSearch(bool offered);
    // Puts the keyboard in the search field, its text selected.
    void focusEdit();
    // Lists the files of the catalogue that match while the user types.
    void enableQuickResults(const QString& catalogPath);
    QuickSearch* quickSearch() const { return m_quick; }

    void SearchEditKeyPress(QChar key);
    void SearchExecute();
    void DesktopSearch1Click();
    void InternetSearch1Click();
    void ShortRequestExecute();

    QLineEdit* edit() const { return m_edit; }
    QMenu* menu() const { return m_menu; }
    QAction* desktopItem() const { return m_desktopItem; }
    QAction* internetItem() const { return m_internetItem; }
    QWidget* activePicture() const { return m_activePic; }
    QAction* shortRequest() const { return m_shortRequest; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the address made of the text, or warns when the text is too short.
    void search(QString (*address)(const QString& text));

    QLineEdit* m_edit;
    QMenu* m_menu;
    QAction* m_desktopItem;
    QAction* m_internetItem;
    QWidget* m_activePic;
    QAction* m_shortRequest;
    QWidget* m_panel;
    QWidget* m_window;
    QuickSearch* m_quick = nullptr;
    SidebarServices& m_services;
};
