/*
 * Checks phrase search end to end. The fixture builds a tree of files, crawls it into a catalogue
 * with indexFolder, and statements then run through StatementProvider. The main test computes each
 * expected answer from referenceWords and holdsInOrder over every file's name and visible text, so
 * the catalogue must agree with that reference on each phrase. The other tests check columns and
 * ranking, scope folders, scripts written without blanks, legacy charsets made with iconv, phrases
 * without words, a missing catalogue, and one provider whose catalogue file is replaced and then
 * removed.
 */
#include "core/DateTimeValue.h"
#include "indexer/StatementProvider.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

using namespace IndexerTest;

namespace {

// One file of the fixture tree; an empty visibleText means the contents, read as UTF-8, are the
// text itself.
struct FixtureFile
{
    QString relativePath;
    QByteArray contents;
    QString visibleText; // what a reader of the file sees
};

class PhraseSearchTest : public ::testing::Test
{
protected:
    // Each test gets a fresh folder, tree and catalogue.
    void SetUp() override
    {
        m_root = m_folder.filePath(QStringLiteral("tree"));
        m_catalog = m_folder.filePath(QStringLiteral("cache/catalog.db"));
        for (const FixtureFile& file : fixture())
            writeFile(m_root + u'/' + file.relativePath, file.contents);
        // What must stay out: hidden, excluded, reached through links only.
        writeFile(m_root + QStringLiteral("/.hidden/h.txt"), "quick brown fox");
        // skip.tmp matches the *.tmp exclusion used by indexFolder.
        writeFile(m_root + QStringLiteral("/skip.tmp"), "quick brown fox");
        // link.txt points at a.txt and loop at its own folder; neither appears in any expected
        // answer, so the crawl must not index link.txt and must not keep following the loop.
        ASSERT_EQ(::symlink("a.txt", QFile::encodeName(m_root + QStringLiteral("/link.txt"))), 0);
        ASSERT_EQ(::symlink(".", QFile::encodeName(m_root + QStringLiteral("/loop"))), 0);
        // Builds the catalogue that every test of this fixture queries.
        indexFolder(m_catalog, m_root);
    }

    // SetUp and the expectations both call this, so the files on disk and the reference come from
    // one list.
    static std::vector<FixtureFile> fixture()
    {
        return {
            {"a.txt", "The Quick brown fox jumps over the lazy dog.", {}},
            {"b.txt", "quick, brown; fox!", {}},
            {"c.txt", "brown quick fox", {}},
            {"d.html",
             "<html><body><p>Cr&egrave;me Br\xc3\xbbl\xc3\xa9"
             "e</p> r\xc3\xa9sum\xc3\xa9</body></html>",
             QStringLiteral("Crème Brûlée résumé")},
            {"e.txt", "QUICK BROWN FOXES", {}},
            {"sub/quick-brown-fox.md", "unrelated words", {}},
            {"sub/deep/g.txt", "quick brown fox, quick brown fox, quick brown fox", {}},
            {"sub/lantern_notes_2026.txt", "", {}},
        };
    }

    TestFolder m_folder;
    QString m_root;
    QString m_catalog;
};

// For each phrase the expected names are computed from the fixture alone, and then compared with
// the catalogue's sorted answer.
TEST_F(PhraseSearchTest, FindsExactlyWhatTheReferenceFinds)
{
    const QStringList phrases = {
        QStringLiteral("quick brown fox"),
        QStringLiteral("Quick Brown"),
        QStringLiteral("brown quick"),
        QStringLiteral("fox"),
        QStringLiteral("creme brulee"),
        QStringLiteral("CRÈME"),
        QStringLiteral("resume"),
        QStringLiteral("lazy dog."),
        QStringLiteral("quick-brown"),
        QStringLiteral("lantern notes 2026"),
        QStringLiteral("md"),
        QStringLiteral("absent words"),
        QStringLiteral("over the"),
        QStringLiteral("the"),
    };
    for (const QString& phrase : phrases) {
        SCOPED_TRACE(phrase.toStdString());
        QStringList expected;
        for (const FixtureFile& file : fixture()) {
            // Only the file name counts, not its folders, so a word such as "sub" in a path never
            // makes a match.
            const QString name = QFileInfo(file.relativePath).fileName();
            // Where markup differs from what a reader sees, as in d.html, the reference reads the
            // visible text.
            const QString text =
                file.visibleText.isEmpty() ? QString::fromUtf8(file.contents) : file.visibleText;
            // A file matches through its name or its text; "lazy dog." gives [lazy, dog], so the
            // full stop does not count.
            if (holdsInOrder(referenceWords(name), referenceWords(phrase)) ||
                holdsInOrder(referenceWords(text), referenceWords(phrase)))
                expected.append(name);
        }
        expected.sort();
        EXPECT_EQ(search(m_catalog, phrase), expected);
    }
}

TEST_F(PhraseSearchTest, RowsCarryTheColumnsAndComeLeastRelevantFirst)
{
    const StatementResult result =
        StatementProvider(m_catalog).run(phraseStatement(QStringLiteral("quick brown fox")));
    // The columns come back in the statement's order and spelling.
    ASSERT_EQ(result.columns, QStringList({"Filename", "Size", "Write", "Path"}));
    const QStringList found = names(result);
    // Three hits in a short text outrank one in a longer one.
    EXPECT_GT(found.indexOf(QStringLiteral("g.txt")), found.indexOf(QStringLiteral("a.txt")));

    const QVariantList& row = result.rows.at(static_cast<size_t>(found.indexOf("a.txt")));
    const QFileInfo info(m_root + QStringLiteral("/a.txt"));
    // "PATH" and "size" find the columns named Path and Size, so the column lookup ignores case.
    EXPECT_EQ(row.at(result.columnIndex(QStringLiteral("PATH"))).toString(), info.filePath());
    EXPECT_EQ(row.at(result.columnIndex(QStringLiteral("size"))).toLongLong(), info.size());
    const double write = row.at(result.columnIndex(QStringLiteral("Write"))).toDouble();
    // The tolerance 1.0 / 86400 is one second when the value counts days.
    EXPECT_NEAR(write, DateTimeValue::fromQDateTime(info.lastModified()), 1.0 / 86400);
}

TEST_F(PhraseSearchTest, ScopeLimitsToAFolderWithOrWithoutSubfolders)
{
    const QString sub = m_root + QStringLiteral("/sub");
    const auto run = [&](const QString& folder, const QString& traversal) {
        QStringList found = names(StatementProvider(m_catalog).run(
            phraseStatement(QStringLiteral("quick brown fox"), folder, traversal)));
        found.sort();
        return found;
    };
    // DEEP from sub finds g.txt in sub/deep and the .md file by its name, and nothing above sub.
    EXPECT_EQ(run(sub, QStringLiteral("DEEP")), QStringList({"g.txt", "quick-brown-fox.md"}));
    // SHALLOW keeps only files directly in the folder, and the trailing slash is accepted.
    EXPECT_EQ(run(sub + u'/', QStringLiteral("SHALLOW")), QStringList({"quick-brown-fox.md"}));
    // A folder whose name only starts like the scope's is not inside it.
    EXPECT_TRUE(run(m_root + QStringLiteral("/su"), QStringLiteral("DEEP")).isEmpty());
}

// Words of scripts written without blanks are found inside a run, in the
// text and in names; case folds fully ("ß" is "ss").
TEST(WordSearchTest, EveryScriptAndFullCaseFolding)
{
    TestFolder folder;
    const QString root = folder.filePath(QStringLiteral("tree"));
    const QString catalog = folder.filePath(QStringLiteral("cache/catalog.db"));
    const std::pair<const char*, const char*> files[] = {
        {"zh.txt", "我们在北京大学学习中文。"},
        {"ja.txt", "東京都に住んでいます。コーヒーが好きです。"},
        {"th.txt", "ฉันชอบภาษาไทยมาก"},
        {"会議資料2024.txt", "x"},
        {"คู่มือภาษาไทย.txt", "x"},
        {"de1.txt", "Die STRASSE ist lang"},
        {"de2.txt", "strasse"},
        {"de3.txt", "Straße"},
        {"en.txt", "Beijing university"},
    };
    for (const auto& [name, text] : files)
        writeFile(root + u'/' + QString::fromUtf8(name), text);
    indexFolder(catalog, root);

    // "京大" is found because the characters stand next to each other in the text, and "北大" and
    // "ไทยภาษา" are not found because their characters do not; "資料 2024" finds the name where the
    // two words are joined.
    const std::pair<const char*, QStringList> cases[] = {
        {"北京", {"zh.txt"}},
        {"北京大学", {"zh.txt"}},
        {"大学学习", {"zh.txt"}},
        {"中", {"zh.txt"}}, // one character: the first of a pair
        {"文", {"zh.txt"}}, // the last of its run
        {"京", {"ja.txt", "zh.txt"}},
        {"東京", {"ja.txt"}},
        {"コーヒー", {"ja.txt"}},
        {"住んで", {"ja.txt"}},
        {"好きです", {"ja.txt"}},
        {"ภาษา", {"th.txt", "คู่มือภาษาไทย.txt"}},
        {"ไทย", {"th.txt", "คู่มือภาษาไทย.txt"}},
        {"คู่มือ", {"คู่มือภาษาไทย.txt"}},
        {"会議", {"会議資料2024.txt"}},
        {"資料 2024", {"会議資料2024.txt"}},
        {"straße", {"de1.txt", "de2.txt", "de3.txt"}},
        {"STRASSE", {"de1.txt", "de2.txt", "de3.txt"}},
        {"strasse ist", {"de1.txt"}},
        {"京大", {"zh.txt"}}, // pairs across words are found too: the price of pairs
        {"北大", {}},
        {"ไทยภาษา", {}},
    };
    for (const auto& [phrase, expected] : cases) {
        SCOPED_TRACE(phrase);
        QStringList sorted = expected;
        sorted.sort();
        EXPECT_EQ(search(catalog, QString::fromUtf8(phrase)), sorted);
    }
}

// Text in the charset a legacy file was written in, as iconv makes it.
QByteArray encoded(const char* utf8, const char* charset)
{
    // The converter turns UTF-8 into the legacy charset.
    const iconv_t cd = iconv_open(charset, "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << charset;
    std::string in(utf8);
    // Four bytes of room for every input byte let the whole text convert in one call.
    std::string out(in.size() * 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1)) << charset;
    iconv_close(cd);
    // out.size() - outLeft is the number of bytes iconv wrote.
    return QByteArray(out.data(), static_cast<qsizetype>(out.size() - outLeft));
}

// Files without a mark in the code pages of their language are read in it:
// each is found by a word of its own.
TEST(WordSearchTest, LegacyTextFilesAreFoundByTheirWords)
{
    TestFolder folder;
    const QString root = folder.filePath(QStringLiteral("tree"));
    const QString catalog = folder.filePath(QStringLiteral("cache/catalog.db"));
    const struct
    {
        const char* name;
        const char* text;
        const char* charset;
        const char* word;
    } files[] = {
        {"greek.txt", "Η Αθήνα είναι η πρωτεύουσα της Ελλάδας και η μεγαλύτερη πόλη της χώρας.",
         "WINDOWS-1253", "πρωτεύουσα"},
        {"czech.txt", "Příliš žluťoučký kůň úpěl ďábelské ódy.", "WINDOWS-1250", "žluťoučký"},
        {"polish.txt", "Pchnąć w tę łódź jeża lub ośm skrzyń fig. Zażółć gęślą jaźń.", "ISO-8859-2",
         "skrzyń"},
        {"russian.txt", "Съешь же ещё этих мягких французских булок, да выпей чаю.", "KOI8-R",
         "французских"},
        {"ukrainian.txt", "Чуєш їх, доцю, га? Кумедна ж ти, прощайся без ґольфів!", "WINDOWS-1251",
         "прощайся"},
        {"japanese.txt", "東京都に住んでいます。コーヒーが好きです。", "SHIFT_JIS", "コーヒー"},
    };
    for (const auto& file : files)
        writeFile(root + u'/' + QLatin1String(file.name), encoded(file.text, file.charset));
    indexFolder(catalog, root);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // Each file must be the only hit for its own word.
        EXPECT_EQ(search(catalog, QString::fromUtf8(file.word)),
                  QStringList{QLatin1String(file.name)});
    }
}

TEST_F(PhraseSearchTest, PhraseWithoutWordsOrMissingCatalogue)
{
    // An empty phrase and one of punctuation alone give no rows rather than an error.
    EXPECT_TRUE(search(m_catalog, QStringLiteral("")).isEmpty());
    EXPECT_TRUE(search(m_catalog, QStringLiteral("-- ;")).isEmpty());
    try {
        StatementProvider(m_folder.filePath(QStringLiteral("none.db")))
            .run(phraseStatement(QStringLiteral("fox")));
        ADD_FAILURE() << "no error for a missing catalogue";
    } catch (const StatementError& error) {
        // Only the part "does not exist" of the message is checked.
        EXPECT_NE(std::string(error.what()).find("does not exist"), std::string::npos);
    }
}

TEST_F(PhraseSearchTest, OneProviderFollowsACatalogueMadeAnewOrRemoved)
{
    // One provider is kept across the whole test while its catalogue file is replaced and then
    // removed.
    const StatementProvider provider(m_catalog);
    const QString brownFox = phraseStatement(QStringLiteral("brown fox"));
    EXPECT_FALSE(provider.run(brownFox).rows.empty());

    // Made anew over other files, as after damage: the kept connection must
    // not go on reading the removed file.
    const QString other = m_folder.filePath(QStringLiteral("other"));
    writeFile(other + QStringLiteral("/c.txt"), "a red fox");
    const auto removeCatalogue = [this] {
        // The files with the -wal and -shm suffixes go with the catalogue, so nothing of the old
        // one remains beside it.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(m_catalog + QLatin1String(suffix));
    };
    removeCatalogue();
    indexFolder(m_catalog, other);
    // The new catalogue holds only other/c.txt, so "brown fox" must now find nothing; a provider
    // still reading the old file would find rows.
    EXPECT_TRUE(provider.run(brownFox).rows.empty());
    EXPECT_EQ(provider.run(phraseStatement(QStringLiteral("red fox"))).rows.size(), 1u);

    removeCatalogue();
    // With no catalogue at the path, a run throws StatementError.
    EXPECT_THROW(provider.run(brownFox), StatementError);
}

} // namespace
