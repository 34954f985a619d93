/*
 * Checks the quick list's name matching, its ranking, and QuickQuery reading a real catalogue.
 * QuickMatch::words splits the typed text, and matchName decides per name whether every word
 * starts some word of the name. It returns a quality and the marked spans. rank then orders name
 * hits before text hits. QuickQueryTest writes files through FileCatalog and reads them back
 * through QuickQuery::run. The same fixture is rewritten mid-test to show that a catalogue
 * recreated at the same path is read afresh.
 */
#include "search/QuickMatch.h"

#include "indexer/FileCatalog.h"
#include "search/QuickQuery.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Marks = std::vector<std::pair<int, int>>;

TEST(QuickMatchTest, NamesMatchByTheStartOfAnyOfTheirWords)
{
    struct Case
    {
        const char* name;
        const char* typed;
        int quality; // 0: no match
        Marks marks;
    };
    // In these cases, quality 3 means the whole typed text folded for case and accents starts the
    // name. Quality 2 means only the first word starts the name, as in "lant pdf". Quality 1 means
    // it starts a later word. Every word must match the start of a name word, so "ternfly" and
    // "2025" fail. Marks are (start, length) spans sorted by position.
    const std::vector<Case> cases = {
        {"lanternfly-notes.pdf", "lant", 3, {{0, 4}}},
        {"lanternfly-notes.pdf", "not", 1, {{11, 3}}},
        {"lanternfly-notes.pdf", "notes lan", 1, {{0, 3}, {11, 5}}},
        {"lanternfly-notes.pdf", "ternfly", 0, {}},
        {"lanternfly-notes.pdf", "lant pdf", 2, {{0, 4}, {17, 3}}},
        {"Report-Final.ODT", "report fin", 2, {{0, 6}, {7, 3}}},
        {"Report-Final.ODT", "REPORT-F", 3, {{0, 6}, {7, 1}}},
        {"Café Menü.txt", "cafe menu", 3, {{0, 4}, {5, 4}}},
        {"my-report 2024.txt", "2024", 1, {{10, 4}}},
        {"my-report 2024.txt", "report 2025", 0, {}},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const auto match =
            QuickMatch::matchName(QString::fromUtf8(c.name), QuickMatch::words(typed), typed);
        EXPECT_EQ(match.matched, c.quality > 0) << c.name << " / " << c.typed;
        EXPECT_EQ(match.quality, c.quality) << c.name << " / " << c.typed;
        EXPECT_EQ(match.marks, c.marks) << c.name << " / " << c.typed;
    }
    // Signs split words and empty pieces are dropped.
    EXPECT_EQ(QuickMatch::words(QStringLiteral(" lanternfly-no.")),
              QStringList({"lanternfly", "no"}));
    // Counts letters only, so spaces and punctuation add nothing.
    EXPECT_EQ(QuickMatch::letterCount(QStringLiteral("a b")), 2);
    EXPECT_EQ(QuickMatch::letterCount(QStringLiteral("a!?")), 1);
}

TEST(QuickMatchTest, NameMatchesComeFirstBestAndShortestThenNewest)
{
    const auto hit = [](const char* name, bool byName, int quality, long long mtime) {
        QuickHit h;
        h.name = QString::fromUtf8(name);
        h.path = QByteArray("/d/") + name;
        h.byName = byName;
        h.quality = quality;
        h.mtimeNs = mtime;
        return h;
    };
    // Name hits come before text hits. Higher quality comes first. Among equal quality, the
    // shorter name wins. Among equal quality and length, the newer time wins, as plan-new (5) does
    // over plan-old (1). Text hits are ordered newest first.
    std::vector<QuickHit> hits = {
        hit("text-best.txt", false, 0, 9),   hit("long-name-word.txt", true, 1, 1),
        hit("text-second.txt", false, 0, 1), hit("plan-old.txt", true, 3, 1),
        hit("plan-new.txt", true, 3, 5),     hit("plan.txt", true, 3, 0),
        hit("x-plan.txt", true, 1, 0),       hit("plan b.txt", true, 2, 0)};
    QuickMatch::rank(hits);
    QStringList order;
    for (const QuickHit& h : hits)
        order << h.name;
    EXPECT_EQ(order,
              QStringList({"plan.txt", "plan-new.txt", "plan-old.txt", "plan b.txt", "x-plan.txt",
                           "long-name-word.txt", "text-best.txt", "text-second.txt"}));
}

// A catalogue as the indexer writes it, read by the list's own query.
class QuickQueryTest : public ::testing::Test
{
protected:
    // The write time rises with each file, so later files count as newer. SetUp is also called
    // again by a test after m_files changes.
    void SetUp() override
    {
        FileCatalog catalog(m_catalogPath);
        catalog.open();
        catalog.begin();
        long long mtime = 1;
        for (const auto& [path, text] : m_files) {
            const std::string native = path.toStdString();
            // The name is the part after the last '/'.
            catalog.put(native, native.substr(native.rfind('/') + 1), {1, mtime++, 1, mtime},
                        text.toStdString());
        }
        catalog.commit();
    }
    // Marks text-only hits with " (text)" so one list comparison shows both the order and the kind
    // of each match. The cancel check never cancels.
    QStringList names(const QString& typed)
    {
        QStringList out;
        const auto hits = m_query.run(typed, [] { return false; });
        for (const QuickHit& hit : *hits)
            out << hit.name + (hit.byName ? QString() : QStringLiteral(" (text)"));
        return out;
    }

    TestFolder m_folder;
    QString m_catalogPath = m_folder.filePath(QStringLiteral("catalog.db"));
    // Members are initialized in declaration order, so the folder and catalogue path exist before
    // m_query is built from the path.
    std::vector<std::pair<QString, QString>> m_files = {
        {"/home/u/docs/lanternfly-notes.pdf", "meeting minutes"},
        {"/home/u/docs/notes.txt", "about the lantern festival"},
        {"/home/u/docs/plant list.txt", "tulips and roses"},
        {"/home/u/old/Lanterns of Japan.odt", "paper and light"},
        {"/home/u/docs/budget.ods", "notes on spending"},
    };
    QuickQuery m_query{m_catalogPath};
};

TEST_F(QuickQueryTest, NamesByWordStartThenTexts)
{
    // "plant" does not start with "lant"; the festival is found by its text.
    EXPECT_EQ(names(QStringLiteral("lant")),
              QStringList({"lanternfly-notes.pdf", "Lanterns of Japan.odt", "notes.txt (text)"}));
    // notes.txt starts with the word (quality 3), while lanternfly-notes only has it at a later
    // word (quality 1). budget.ods matches only through its text.
    EXPECT_EQ(names(QStringLiteral("notes")),
              QStringList({"notes.txt", "lanternfly-notes.pdf", "budget.ods (text)"}));
    EXPECT_EQ(names(QStringLiteral("lantern fest")), QStringList({"notes.txt (text)"}));
    EXPECT_TRUE(names(QStringLiteral("zebra")).isEmpty());
    // Too short, or only signs: nothing is asked.
    EXPECT_TRUE(names(QStringLiteral("l")).isEmpty());
    EXPECT_TRUE(names(QStringLiteral("\"*")).isEmpty());
    // Operators of the query language are words like any other.
    EXPECT_TRUE(names(QStringLiteral("NOT AND")).isEmpty());

    const auto hits = m_query.run(QStringLiteral("lant"), [] { return false; });
    ASSERT_FALSE(hits->empty());
    EXPECT_EQ(hits->front().path, QByteArray("/home/u/docs/lanternfly-notes.pdf"));
    EXPECT_EQ(hits->front().folder, QStringLiteral("/home/u/docs"));
    EXPECT_EQ(hits->front().marks, Marks({{0, 4}}));
}

TEST_F(QuickQueryTest, CancelledOrMissingCatalogueGivesNothing)
{
    // A cancelled run gives no result at all.
    EXPECT_FALSE(m_query.run(QStringLiteral("lant"), [] { return true; }));
    QuickQuery missing(m_folder.filePath(QStringLiteral("none.db")));
    // A missing catalogue gives an empty list, not a failure.
    EXPECT_TRUE(missing.run(QStringLiteral("lant"), [] { return false; })->empty());
    // Made anew under the same path: read afresh.
    ASSERT_EQ(names(QStringLiteral("budget")), QStringList({"budget.ods"}));
    QFile::remove(m_catalogPath);
    QFile::remove(m_catalogPath + QStringLiteral("-wal"));
    QFile::remove(m_catalogPath + QStringLiteral("-shm"));
    m_files = {{"/home/u/new/budget-2027.ods", "plans"}};
    // Rewrites the catalogue at the same path; the existing m_query must see only the new file.
    SetUp();
    EXPECT_EQ(names(QStringLiteral("budget")), QStringList({"budget-2027.ods"}));
}

} // namespace
