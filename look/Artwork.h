#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The pictures of the sidebar. They are rendered from vector sources at build
// time into the program folder's "art" folder at 1x and 2x; each function
// hands back the one that suits the screen's pixel ratio, at the logical size
// the layout is built on. A missing or damaged file gives a plain stand-in of
// the same size, so the layout never changes.
namespace Artwork {

// The folder the pictures are read from; by default "art" beside the executable.
QString folder();
void setFolder(const QString& path);

enum class TitleButton
{
    Add,
    Minimize,
    Close
};

QPixmap titleStrip(int width, int height);
QPixmap titleButton(TitleButton kind);
// The background of the panel of that object name ("ClockPanel", ...); other
// names get the plain card.
QPixmap panelBackground(const QString& panelName, int width, int height);
QPixmap panelBackground(int width, int height);
QPixmap closeControl();
// A dark box with the light edit field on the left and a drawn "Search" button
// on the right, under the search panel's transparent button area.
QPixmap searchPanelBackground(int width, int height);
QPixmap sidebarBackground(int width, int height);
QIcon trayIcon();

// The shared 16 x 16 menu pictures.
enum class MenuIcon
{
    Exit = 0,
    Settings = 1,
    DesktopSearch = 2,
    InternetSearch = 3
};
QIcon menuIcon(MenuIcon kind);

// The picture file name@2x.png beside name.png when the ratio asks for it
// and it exists, else the file itself; a null pixmap if neither loads.
QPixmap loadAtRatio(const QString& path, qreal ratio);

} // namespace Artwork
