#include "look/SidebarStyle.h"

#include <QApplication>
#include <QFontInfo>
#include <QPalette>

#include <gtest/gtest.h>

TEST(Skin, EveryPaletteColourComesFromTheOneBaseHue)
{
    SidebarStyle style;
    const QPalette palette = style.standardPalette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colourRole = static_cast<QPalette::ColorRole>(role);
            if (colourRole == QPalette::Link || colourRole == QPalette::LinkVisited ||
                colourRole == QPalette::NoRole)
                continue;
            const QColor colour = palette.color(group, colourRole);
            SCOPED_TRACE(std::to_string(role) + " " + colour.name().toStdString());
            // White, black and greys have no hue; anything coloured is the base hue.
            if (colour.hslSaturation() < 8 || colour.hslHue() < 0)
                continue;
            EXPECT_NEAR(colour.hslHue(), SidebarStyle::kBaseHue, 3);
            EXPECT_LE(colour.hslSaturation(), 100) << "a calm palette stays low in saturation";
        }
    }
    // Text stays readable on the window and on fields.
    EXPECT_GT(palette.color(QPalette::Window).lightness() -
                  palette.color(QPalette::WindowText).lightness(),
              150);
}

TEST(Skin, StyleSheetHasEveryColourFilledInAndLeavesMenusToTheStyle)
{
    const QString sheet = SidebarStyle::skinStyleSheet();
    EXPECT_FALSE(sheet.contains(u'@')) << sheet.toStdString();
    // A style sheet rule for menus would replace the style's drawing of the side line.
    EXPECT_FALSE(sheet.contains(QLatin1String("QMenu")));
    // The sidebar's search field keeps its flat light look under the skin.
    EXPECT_TRUE(sheet.contains(QLatin1String("#SearchEdit")));
}

TEST(Skin, DesignFacesResolveToInstalledStandIns)
{
    SidebarStyle::installFontSubstitutes();
    const struct
    {
        const char* face;
        const char* standIn;
    } cases[] = {
        {"FuturaFuturisC", "URW Gothic"},
        {"Century Gothic", "URW Gothic"},
        {"Arial", "Liberation Sans"},
        {"Tahoma", "Tahoma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        QFont font(QString::fromLatin1(c.face));
        font.setPixelSize(13);
        // The family may carry its foundry: "URW Gothic [UKWN]".
        const QString family = QFontInfo(font).family();
        EXPECT_TRUE(family.startsWith(QString::fromLatin1(c.standIn))) << family.toStdString();
    }
}
