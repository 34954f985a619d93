/*
 * Gives the program's widgets one skin on top of Qt's Fusion style. Every colour comes from
 * tone(), which is the fixed base hue at a chosen lightness and saturation, and the same tones
 * feed both the palette and the style sheet's @names. installFontSubstitutes maps the design's
 * font families onto free ones and loads the Tahoma files when they exist. applySkin sets the
 * sheet on the QApplication and installs the window animator. polish widens each menu's left
 * margin, and drawPrimitive paints the band with the rotated name there, so both depend on
 * kMenuSideLineWidth.
 */
#include "look/SidebarStyle.h"

#include "look/LookLog.h"
#include "look/WindowAnimator.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Wine's metric-compatible Tahoma from the fonts-wine package; fontconfig does
// not list that folder, so the program loads the files itself.
const char* const kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                    "/usr/share/wine/fonts/tahomabd.ttf"};

QString hex(const QColor& colour)
{
    return colour.name(QColor::HexRgb);
}

} // namespace

// The proxy wraps a new Fusion style and takes ownership of it; any element not overridden here is
// drawn by Fusion.
SidebarStyle::SidebarStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor SidebarStyle::tone(int lightness, int saturation)
{
    // Example: tone(241) is HSL(210, 64, 241), a very light low-saturation tint; passing a higher
    // saturation gives the stronger accent used for focus and highlight.
    return QColor::fromHsl(kBaseHue, saturation, lightness);
}

QFont SidebarStyle::sideLineFont()
{
    // Sized in pixels, not points, so the text fits the 19-pixel-wide band whatever the font DPI.
    QFont font(QStringLiteral("FuturaFuturisC"));
    font.setPixelSize(19);
    return font;
}

void SidebarStyle::installFontSubstitutes()
{
    // URW Gothic (fonts-urw-base35) is a geometric sans with Cyrillic and a
    // metric clone of the clock's face; Liberation Sans matches Arial's widths.
    QFont::insertSubstitutions(QStringLiteral("Century Gothic"),
                               {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("FuturaFuturisC"),
                               {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // Tahoma counts as present once either file registers, and it gets a substitute only when
    // neither file does.
    bool tahoma = false;
    for (const char* file : kTahomaFiles)
        if (QFile::exists(QString::fromLatin1(file)))
            tahoma |= QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0;
    if (!tahoma) {
        qCInfo(lcLook) << "no Tahoma font file found, DejaVu Sans stands in";
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
    }
}

QPalette SidebarStyle::standardPalette() const
{
    QPalette palette = QProxyStyle::standardPalette();
    const QColor window = tone(241);
    const QColor text = tone(38, 48);
    const QColor highlight = tone(118, 90);
    // A setColor call without a group sets every group, so these calls must come before the
    // Disabled overrides below or they would overwrite them.
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, tone(248));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, tone(150, 30));
    palette.setColor(QPalette::Button, tone(232));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, tone(236));
    palette.setColor(QPalette::Mid, tone(196));
    palette.setColor(QPalette::Dark, tone(160));
    palette.setColor(QPalette::Shadow, tone(70));
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, tone(250));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(0x00, 0x33, 0x99));
    palette.setColor(QPalette::LinkVisited, QColor(0x55, 0x33, 0x88));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, tone(150, 30));
    // A disabled field takes the window colour, so it reads as background and not as an input.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Button, tone(236));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, tone(160, 40));
    return palette;
}

QString SidebarStyle::skinStyleSheet()
{
    // Only controls that Fusion draws plainly; menus stay with the style so
    // their side line is drawn, and the sidebar's own search field stays flat.
    QString sheet = QStringLiteral(R"(
QPushButton {
    border: 1px solid @edge; border-radius: 4px; padding: 3px 12px; min-height: 17px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonTop, stop:1 @button);
    color: @text;
}
QPushButton:hover { border-color: @focus; }
QPushButton:pressed { background: @buttonPressed; }
QPushButton:default { border: 1px solid @focus; }
QPushButton:disabled { color: @disabledText; border-color: @disabledEdge; background: @button; }
QTabWidget::pane { border: 1px solid @edge; border-radius: 4px; top: -1px; background: @page; }
QTabBar::tab {
    border: 1px solid @edge; border-bottom: none; border-top-left-radius: 4px;
    border-top-right-radius: 4px; padding: 4px 10px; margin-right: 2px;
    background: @tab; color: @text;
}
QTabBar::tab:selected { background: @page; border-top: 2px solid @focus; }
QTabBar::tab:!selected { margin-top: 2px; }
QTabBar::tab:hover:!selected { background: @tabHover; }
QGroupBox {
    border: 1px solid @edge; border-radius: 5px; margin-top: 8px; padding-top: 6px;
}
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: @title; }
QToolTip { border: 1px solid @edge; background: @page; color: @text; padding: 2px; }
#SearchEdit { border: none; background: #E6E6E6; color: black; }
)");
    // Each @name in the sheet is replaced by its tone written as #rrggbb.
    const std::pair<const char*, QColor> colours[] = {
        {"@buttonPressed", tone(212)}, {"@buttonTop", tone(250)},
        {"@button", tone(230)},        {"@disabledText", tone(150, 30)},
        {"@disabledEdge", tone(210)},  {"@edge", tone(178)},
        {"@focus", tone(118, 90)},     {"@page", tone(248)},
        {"@tabHover", tone(240)},      {"@tab", tone(226)},
        {"@text", tone(38, 48)},       {"@title", tone(80, 70)},
    };
    // Longer names first, so "@buttonTop" is not taken for "@button".
    for (const auto& [name, colour] : colours)
        sheet.replace(QLatin1String(name), hex(colour));
    return sheet;
}

void SidebarStyle::applySkin()
{
    // The cast is null under a plain QCoreApplication or QGuiApplication, which has no widgets to
    // style, so the skin is skipped.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application)
        return;
    application->setStyleSheet(skinStyleSheet());
    // install adds its filter only once, so a repeated applySkin only replaces the sheet.
    WindowAnimator::install(application);
}

void SidebarStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        // Room for the side line; the items start to its right.
        QMargins margins = menu->contentsMargins();
        // Only the left margin changes, and it must match the width drawPrimitive paints into.
        margins.setLeft(kMenuSideLineWidth);
        menu->setContentsMargins(margins);
        // Tall enough for the whole name, however few items the menu has.
        menu->setMinimumHeight(QFontMetrics(sideLineFont()).horizontalAdvance(menuSideLineText()) +
                               16);
    }
}

void SidebarStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    // Only a real QMenu's panel gets the band; every other primitive is Fusion's alone.
    if (element != PE_PanelMenu || !qobject_cast<const QMenu*>(widget))
        return;
    // The band starts 1 pixel inside the frame and is 19 of the 22 margin pixels wide, which
    // leaves a 2-pixel gap before the items.
    const QRect strip(option->rect.left() + 1, option->rect.top() + 1, kMenuSideLineWidth - 3,
                      option->rect.height() - 2);
    // save/restore keeps the clip, font, pen and transform from leaking into the drawing of the
    // items that follows.
    painter->save();
    QLinearGradient band(strip.topLeft(), strip.topRight());
    band.setColorAt(0, tone(226));
    band.setColorAt(1, tone(238));
    painter->fillRect(strip, band);
    painter->setFont(sideLineFont());
    painter->setPen(menuSideLineColour());
    // The clip is set before the transform, so it is in menu coordinates and cuts off a name
    // longer than the band.
    painter->setClipRect(strip);
    // Reads upwards from the bottom corner, as side banners do.
    painter->translate(strip.left(), strip.bottom());
    // After the rotation the x axis runs up the band and the y axis to its right, so the text
    // rectangle is as long as the band is tall, minus 4 pixels at each end.
    painter->rotate(-90);
    painter->drawText(QRect(4, 0, strip.height() - 8, strip.width()),
                      Qt::AlignLeft | Qt::AlignVCenter, menuSideLineText());
    painter->restore();
}
