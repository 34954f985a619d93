#include "look/Artwork.h"

#include "look/LookLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>

namespace Artwork {
namespace {

// Held in a function-local static; it stays empty until setFolder is called, and folder() reads
// empty as "use the default".
QString& folderPath()
{
    static QString path;
    return path;
}

qreal screenRatio()
{
    // Without a QGuiApplication there is no screen to ask, so pictures load at 1x.
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

// The stand-in for a picture that did not load: the card colour, so a broken
// installation still shows a usable sidebar.
QPixmap standIn(QSize size, qreal ratio, const QColor& colour)
{
    // The buffer is the logical size times the ratio; for example, 17 x 17 at ratio 2 gives 34 x
    // 34 pixels that still lay out as 17 x 17.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(colour);
    return pixmap;
}

// The named picture at exactly the logical size asked for: a file of another
// size is scaled, so a wrong or hostile file cannot change the layout.
QPixmap picture(const QString& name, QSize size, const QColor& standInColour)
{
    const qreal ratio = screenRatio();
    QPixmap pixmap = loadAtRatio(folder() + name + QStringLiteral(".png"), ratio);
    if (pixmap.isNull()) {
        qCWarning(lcLook) << "picture missing or unreadable, drawing a plain one:" << name;
        return standIn(size, ratio, standInColour);
    }
    // Example: a 2x file of 40 x 40 pixels is 20 x 20 logical; asked for 17 x 17, it is scaled to
    // 34 x 34 and keeps ratio 2. The max keeps the ratio at least 1, so the buffer is never
    // smaller than the logical size.
    if (pixmap.deviceIndependentSize().toSize() != size) {
        const qreal pixelRatio = std::max<qreal>(pixmap.devicePixelRatio(), 1.0);
        pixmap = pixmap.scaled(size * pixelRatio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(pixelRatio);
    }
    return pixmap;
}

const QColor kCard(0xee, 0xf1, 0xf4);
const QColor kGround(0x2f, 0x3b, 0x47);

QIcon icon(const QString& name)
{
    QIcon result;
    // Both files go into the icon, which picks the one that suits; either file alone is enough,
    // and the warning comes only when neither loads.
    for (const QString& file : {name + QStringLiteral(".png"), name + QStringLiteral("@2x.png")}) {
        const QPixmap pixmap(folder() + file);
        if (!pixmap.isNull())
            result.addPixmap(pixmap);
    }
    if (result.isNull())
        qCWarning(lcLook) << "icon missing or unreadable:" << name;
    return result;
}

} // namespace

QString folder()
{
    // Resolved on each call, so pictures come from beside the executable until setFolder is
    // called.
    if (folderPath().isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/art/");
    return folderPath();
}

void setFolder(const QString& path)
{
    // Callers append bare file names, so a missing trailing slash is added: "pics" becomes
    // "pics/".
    folderPath() = path.endsWith(u'/') ? path : path + u'/';
}

QPixmap loadAtRatio(const QString& path, qreal ratio)
{
    QPixmap pixmap;
    if (ratio > 1.0 && path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        const QString doubled = path.chopped(4) + QStringLiteral("@2x.png");
        // The @2x name makes the reader set a pixel ratio of 2.
        if (QFileInfo::exists(doubled) && pixmap.load(doubled)) {
            pixmap.setDevicePixelRatio(2.0);
            return pixmap;
        }
    }
    // Also reached when the @2x file is missing or fails to load; ratio 1 makes the file's pixel
    // size its logical size.
    pixmap.load(path);
    if (!pixmap.isNull())
        pixmap.setDevicePixelRatio(1.0);
    return pixmap;
}

QPixmap titleStrip(int width, int height)
{
    return picture(QStringLiteral("title-strip"), QSize(width, height), kGround);
}

QPixmap titleButton(TitleButton kind)
{
    // Any kind other than Add and Minimize gets the close button.
    const QString name = kind == TitleButton::Add        ? QStringLiteral("button-add")
                         : kind == TitleButton::Minimize ? QStringLiteral("button-minimize")
                                                         : QStringLiteral("button-close");
    return picture(name, QSize(17, 17), QColor(0x5d, 0x6b, 0x79));
}

QPixmap panelBackground(const QString& panelName, int width, int height)
{
    static const QHash<QString, QString> files{
        {QStringLiteral("ClockPanel"), QStringLiteral("panel-clock")},
        {QStringLiteral("WeatherPanel"), QStringLiteral("panel-weather")},
        {QStringLiteral("SearchPanel"), QStringLiteral("panel-search")},
        {QStringLiteral("NewsPanel"), QStringLiteral("panel-news")},
        {QStringLiteral("OrgPanel"), QStringLiteral("panel-org")},
        {QStringLiteral("AdPanel"), QStringLiteral("panel-ad")},
        {QStringLiteral("NodePanel"), QStringLiteral("panel-note")},
        {QStringLiteral("PicPanel"), QStringLiteral("panel-pictures")},
        {QStringLiteral("TopImage"), QStringLiteral("title-strip")},
    };
    // Names not in the table get the plain card file "panel". Only the title strip stands in with
    // the dark ground colour; every other panel uses the card colour.
    const QString file = files.value(panelName, QStringLiteral("panel"));
    return picture(file, QSize(width, height),
                   file == QLatin1String("title-strip") ? kGround : kCard);
}

QPixmap panelBackground(int width, int height)
{
    return picture(QStringLiteral("panel"), QSize(width, height), kCard);
}

QPixmap searchPanelBackground(int width, int height)
{
    return picture(QStringLiteral("panel-search"), QSize(width, height), kGround);
}

QPixmap closeControl()
{
    return picture(QStringLiteral("close-control"), QSize(9, 9), QColor(0x6c, 0x7b, 0x8a));
}

QPixmap sidebarBackground(int width, int height)
{
    return picture(QStringLiteral("sidebar-background"), QSize(width, height), kGround);
}

QIcon trayIcon()
{
    return icon(QStringLiteral("tray"));
}

QIcon menuIcon(MenuIcon kind)
{
    switch (kind) {
    case MenuIcon::Exit:
        return icon(QStringLiteral("menu-exit"));
    case MenuIcon::Settings:
        return icon(QStringLiteral("menu-settings"));
    case MenuIcon::DesktopSearch:
        return icon(QStringLiteral("menu-desktop-search"));
    case MenuIcon::InternetSearch:
        return icon(QStringLiteral("menu-internet-search"));
    }
    // Reached only for a value outside the four named kinds, and gives an empty icon.
    return {};
}

} // namespace Artwork
