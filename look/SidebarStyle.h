#pragma once

#include <QColor>
#include <QProxyStyle>

// The program's look on top of Fusion: one calm palette derived from a single
// base hue for every window, dialog and menu, a style sheet for the controls
// Fusion leaves plain, and popup menus with a side line carrying the product
// name in red along their left edge.
class SidebarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    SidebarStyle();

    // Every colour of the skin is this hue at a low saturation (0..255).
    static constexpr int kBaseHue = 210;
    static constexpr int kBaseSaturation = 64;
    // The base hue at the given lightness (0..255) and saturation.
    static QColor tone(int lightness, int saturation = kBaseSaturation);

    static constexpr int kMenuSideLineWidth = 22;
    static QString menuSideLineText() { return QStringLiteral("Lanternfly Desktop"); }
    static QColor menuSideLineColour() { return QColor(0xc8, 0x1e, 0x1e); }
    static QFont sideLineFont();
    // Free fonts from Debian in place of the faces the design names.
    static void installFontSubstitutes();
    // The style sheet of the skin; applySkin() sets it on the application and
    // starts the show and tab-change animations.
    static QString skinStyleSheet();
    static void applySkin();

    QPalette standardPalette() const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
};
