/*
 * Tests SearchBox against RecordingServices. The fixture builds a window, a panel owned by it and
 * the box, then takes the box's line edit, menu and two actions. Helpers type text and press
 * Return, list the addresses the services opened and count the short-query warnings. Tests cover
 * the minimum query length, desktop versus internet addresses, menu items and the clickable
 * picture.
 */
#include "search/SearchBox.h"

#include "tests/search/SearchTestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class SearchBoxTest : public ::testing::Test
{
protected:
    void typeAndEnter(const QString& text)
    {
        m_edit.setText(text);
        QTest::keyClick(&m_edit, Qt::Key_Return);
    }
    std::vector<QString> opened() const
    {
        const QStringList opened = m_services.opened();
        return {opened.begin(), opened.end()};
    }
    size_t warnings() const
    {
        // Counts only balloons matching title, text, icon 2 and timeout 5 exactly; each comparison
        // result adds 0 or 1.
        size_t count = 0;
        for (const auto& b : m_services.balloons())
            count += b.title == QLatin1String("Warning!") &&
                     b.text == QLatin1String("Query length must be more than one symbol.") &&
                     b.icon == 2 && b.timeout == 5;
        return count;
    }

    QWidget m_window;
    // Owned by m_window through the parent; the references below are bound after m_box is built,
    // because members are built in declaration order.
    QWidget* m_panel = new QWidget(&m_window);
    RecordingServices m_services;
    SearchBox m_box{m_panel, &m_window, m_services};
    QLineEdit& m_edit = *m_box.edit();
    QMenu& m_menu = *m_box.menu();
    QAction* m_desktop = m_box.desktopItem();
    QAction* m_internet = m_box.internetItem();
};

TEST_F(SearchBoxTest, EnterSearchesTheDesktopWhereItIsOffered)
{
    typeAndEnter(QStringLiteral("a"));
    EXPECT_EQ(warnings(), 1u);
    EXPECT_TRUE(opened().empty());

    typeAndEnter(QStringLiteral("ab"));
    // The desktop address is percent-encoded: & becomes %26, space %20, # %23, + %2B and % %25.
    typeAndEnter(QStringLiteral("R&D #1 + 50%"));
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_EQ(opened()[0], QStringLiteral("http://127.0.0.1:4775/?s=relevancy&p=0&q=ab"));
    // Encoded, so the server receives the text as typed.
    EXPECT_EQ(
        opened()[1],
        QStringLiteral("http://127.0.0.1:4775/?s=relevancy&p=0&q=R%26D%20%231%20%2B%2050%25"));
    EXPECT_EQ(m_edit.text(), QStringLiteral("R&D #1 + 50%"));

    // Once desktop search is no longer offered, Enter opens the internet search instead.
    m_box.offerDesktopSearch(false);
    typeAndEnter(QStringLiteral("two words"));
    ASSERT_EQ(opened().size(), 3u);
    // Unencoded here: opening a web address encodes it.
    EXPECT_EQ(opened()[2], QStringLiteral("http://www.lanternfly-desktop.com/search.php?q=two "
                                          "words&c=1&r=1&it=1&wes=0"));
}

TEST_F(SearchBoxTest, MenuItemsPickTheirSearchOnce)
{
    m_edit.setText(QStringLiteral("x"));
    m_internet->trigger();
    m_desktop->trigger();
    // Both items reject the one-letter query, one warning each.
    EXPECT_EQ(warnings(), 2u);

    m_edit.setText(QStringLiteral("notes"));
    m_internet->trigger();
    m_desktop->trigger();
    ASSERT_EQ(opened().size(), 2u);
    EXPECT_TRUE(opened()[0].startsWith(QStringLiteral("http://www.lanternfly-desktop.com/")));
    EXPECT_TRUE(opened()[1].startsWith(QStringLiteral("http://127.0.0.1:4775/")));
}

TEST_F(SearchBoxTest, ButtonAreaOpensTheMenu)
{
    QWidget* pic = m_box.activePicture();
    EXPECT_EQ(pic->objectName(), QStringLiteral("SearchActivePic"));
    EXPECT_EQ(pic->geometry(), QRect(154, 14, 47, 19));
    EXPECT_EQ(pic->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(m_box.shortRequest()->objectName(), QStringLiteral("ShortRequest"));
    m_window.show();
    // The window is shown first so the click lands on a visible widget.
    QTest::mouseClick(pic, Qt::LeftButton);
    EXPECT_TRUE(m_menu.isVisible());
    m_menu.hide();
}

} // namespace
