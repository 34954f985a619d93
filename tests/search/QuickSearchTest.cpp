/*
 * Drives a SearchBox with its quick results list through real key and mouse events. The list must
 * sit just below the panel, arrows must move the selection, and Enter and clicks must open a file
 * or the results page through the recording services. Both Escape and an outside click must close
 * the list. A second test feeds QuickSearchWorker a burst of typed texts. Only the newest text may
 * be answered last, and a cancelled request must never be answered.
 */
#include "search/QuickSearch.h"

#include "indexer/FileCatalog.h"
#include "search/QuickResultsList.h"
#include "search/QuickSearchWorker.h"
#include "search/SearchBox.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Every file gets the same stamp and text, so the typed name alone decides which files match.
void writeCatalog(const QString& path, const QStringList& files)
{
    FileCatalog catalog(path);
    catalog.open();
    catalog.begin();
    for (const QString& file : files) {
        const std::string native = file.toStdString();
        catalog.put(native, native.substr(native.rfind('/') + 1), {1, 1, 1, 1}, "some text");
    }
    catalog.commit();
}

// The search box with the list, as the sidebar has it: keys into the field.
class QuickSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeCatalog(m_catalogPath, {"/docs/lanternfly-notes.pdf", "/docs/lantern.txt",
                                     "/docs/plan.odt", "/docs/more/lanterns.md"});
        // The panel spans 217 wide from y 200, 52 tall. The list is expected at y 252, just below
        // it, and at the same width.
        m_window.resize(217, 700);
        m_panel->setGeometry(0, 200, 217, 52);
        m_box.enableQuickResults(m_catalogPath);
        m_window.show();
    }
    QuickResultsList& list() { return *m_box.quickSearch()->list(); }
    // Polls until the list is visible and shows exactly these names. On timeout, it reports what
    // was shown instead.
    bool listShows(const QStringList& names)
    {
        QStringList shown;
        const bool done = waitUntil([&] {
            shown.clear();
            for (const QuickHit& hit : list().hits())
                shown << hit.name;
            return list().isVisible() && shown == names;
        });
        if (!done)
            ADD_FAILURE() << "list shows " << shown.join(u',').toStdString();
        return done;
    }

    TestFolder m_folder;
    QString m_catalogPath = m_folder.filePath(QStringLiteral("catalog.db"));
    QWidget m_window;
    // Declared before m_box, because members are built in order and the box needs the panel and
    // the window.
    QWidget* m_panel = new QWidget(&m_window);
    RecordingServices m_services;
    SearchBox m_box{m_panel, &m_window, m_services};
    QLineEdit& m_edit = *m_box.edit();
};

TEST_F(QuickSearchTest, ArrowsEnterAndEscapeWorkTheListBelowThePanel)
{
    QTest::keyClicks(&m_edit, QStringLiteral("l"));
    // Waits twice the typing pause, so a search would have had time to show a list.
    QTest::qWait(QuickSearch::kPause.count() * 2);
    EXPECT_FALSE(list().isVisible()); // one letter lists nothing

    QTest::keyClicks(&m_edit, QStringLiteral("ant"));
    ASSERT_TRUE(listShows({"lantern.txt", "lanterns.md", "lanternfly-notes.pdf"}));
    EXPECT_EQ(list().geometry(), QRect(0, 252, 217, list().height()));
    EXPECT_EQ(list().selection(), -1);

    QTest::keyClick(&m_edit, Qt::Key_Down);
    QTest::keyClick(&m_edit, Qt::Key_Down);
    // Starting from no selection (-1), two Down presses select index 1, which is lanterns.md.
    EXPECT_EQ(list().selection(), 1);
    QTest::keyClick(&m_edit, Qt::Key_Return);
    EXPECT_EQ(m_services.opened(), QStringList({"/docs/more/lanterns.md"}));
    EXPECT_FALSE(list().isVisible());
    EXPECT_EQ(m_edit.text(), QStringLiteral("lant")); // kept, as after a search

    // Escape closes the list and nothing else happens.
    QTest::keyClicks(&m_edit, QStringLiteral("e"));
    ASSERT_TRUE(listShows({"lantern.txt", "lanterns.md", "lanternfly-notes.pdf"}));
    QTest::keyClick(&m_edit, Qt::Key_Escape);
    EXPECT_FALSE(list().isVisible());
    EXPECT_EQ(m_services.opened().size(), 1);

    // Enter without a selection is the search field's own: the results page.
    QTest::keyClick(&m_edit, Qt::Key_Backspace);
    ASSERT_TRUE(listShows({"lantern.txt", "lanterns.md", "lanternfly-notes.pdf"}));
    QTest::keyClick(&m_edit, Qt::Key_Return);
    EXPECT_EQ(m_services.opened().last(),
              QStringLiteral("http://127.0.0.1:4775/?s=relevancy&p=0&q=lant"));
    EXPECT_FALSE(list().isVisible());

    // Up from nothing selects "All results…", which opens the results page too.
    QTest::keyClick(&m_edit, Qt::Key_Backspace);
    ASSERT_TRUE(listShows({"lantern.txt", "lanterns.md", "lanternfly-notes.pdf"}));
    QTest::keyClick(&m_edit, Qt::Key_Up);
    EXPECT_TRUE(list().allResultsSelected());
    QTest::keyClick(&m_edit, Qt::Key_Return);
    EXPECT_EQ(m_services.opened().last(),
              QStringLiteral("http://127.0.0.1:4775/?s=relevancy&p=0&q=lan"));
    EXPECT_EQ(m_services.opened().size(), 3);
}

TEST_F(QuickSearchTest, ClicksOpenAFileOrCloseTheList)
{
    QTest::keyClicks(&m_edit, QStringLiteral("plan"));
    ASSERT_TRUE(listShows({"plan.odt"}));
    QTest::mouseClick(&list(), Qt::LeftButton, {}, list().rowRect(0).center());
    EXPECT_EQ(m_services.opened(), QStringList({"/docs/plan.odt"}));
    EXPECT_FALSE(list().isVisible());

    QTest::keyClick(&m_edit, Qt::Key_Backspace);
    ASSERT_TRUE(listShows({"plan.odt"}));
    // The click lands at y 50, above the panel and outside the list, so it only closes the list.
    QTest::mouseClick(&m_window, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_FALSE(list().isVisible());
    EXPECT_EQ(m_services.opened().size(), 1);
}

// Keystrokes faster than the catalogue answers: only the newest text's files arrive.
TEST(QuickSearchWorkerTest, NewerTextsSupersedeOlderOnes)
{
    TestFolder folder;
    const QString catalogPath = folder.filePath(QStringLiteral("catalog.db"));
    QStringList files;
    // All 2000 names start with "report", so every request has work and slow answers can overlap
    // newer ones.
    for (int i = 0; i < 2000; ++i)
        files << QStringLiteral("/d/report-%1 draft.txt").arg(i);
    writeCatalog(catalogPath, files);
    QObject receiver;
    QStringList answered;
    QuickSearchWorker worker(catalogPath, &receiver,
                             [&](const QString& typed, const std::vector<QuickHit>& hits) {
                                 answered << typed + u'=' + QString::number(hits.size());
                             });
    for (const char* typed : {"re", "rep", "repo", "repor", "report", "report dr"})
        worker.request(QString::fromLatin1(typed));
    ASSERT_TRUE(waitUntil([&] { return answered.contains(QStringLiteral("report dr=8")); }));
    // Gives late answers to older texts time to arrive; none may come after the newest.
    QTest::qWait(50);
    EXPECT_EQ(answered.last(), QStringLiteral("report dr=8"));

    worker.request(QStringLiteral("draft"));
    // Cancelling right after the request must stop any answer for "draft" from arriving.
    worker.cancel();
    QTest::qWait(200);
    EXPECT_FALSE(answered.last().startsWith(QStringLiteral("draft")));
}

} // namespace
