/*
 * Checks the search syntax from typed text to found files. SearchSyntax::read turns text and a
 * home folder into a statement and excerpt terms, and StatementProvider runs that statement over a
 * catalogue crawled from a fixture tree whose files carry set modification days. Each case's
 * expected files come from a rule written with the reference word functions, so syntax, crawler
 * and catalogue are checked together. Further tests check the compact hit windows (count, ids,
 * order, holds), the exact statement text for many inputs, which StatementParser must also accept,
 * the terms kept for excerpts, and the error messages with their character positions.
 */
#include "indexer/SearchSyntax.h"
#include "indexer/StatementParser.h"
#include "indexer/StatementProvider.h"
#include "tests/indexer/IndexerTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/time.h>
#include <tuple>

using namespace IndexerTest;

// Lets googletest print a QString as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A fixture file: its path below the tree, its bytes, the day it was last written, and its visible
// text when the bytes are not that text, as for the PDF.
struct File
{
    QString path; // below the tree
    QByteArray contents;
    QString day;       // last written, local time
    QString text = {}; // what a reader sees, when the contents are not it

    QString name() const { return QFileInfo(path).fileName(); }
    QStringList nameWords() const { return referenceWords(name()); }
    QStringList textWords() const
    {
        return referenceWords(text.isEmpty() ? QString::fromUtf8(contents) : text);
    }
};

// The reference: what a file holds, as the syntax's help describes it.
bool inOrder(const QStringList& haystack, const QString& phrase)
{
    // The phrase is split the same way as the file's words before matching.
    return holdsInOrder(haystack, referenceWords(phrase));
}
bool phrase(const File& f, const QString& p)
{
    // A phrase matches a file when its words stand in order in the name or in the text.
    return inOrder(f.nameWords(), p) || inOrder(f.textWords(), p);
}
bool startsWord(const File& f, const QString& start)
{
    // The reference for a trailing star: any word of the name or text starting with the prefix, so
    // "repo" matches "report" and "repository".
    for (const QString& word : f.nameWords() + f.textWords())
        if (word.startsWith(start))
            return true;
    return false;
}

class QuerySearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = m_folder.filePath(QStringLiteral("tree"));
        m_catalog = m_folder.filePath(QStringLiteral("cache/catalog.db"));
        // Each file is written, then its times are set, all before the one crawl at the end.
        for (const File& file : files()) {
            const QString path = m_root + u'/' + file.path;
            writeFile(path, file.contents);
            // Noon on the given day, local time, well away from either end of the day.
            const QDateTime when =
                QDateTime::fromString(file.day + QStringLiteral(" 12:00"), "yyyy-MM-dd HH:mm");
            // The first entry sets the access time and the second the modification time; both get
            // the same value.
            const timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
        }
        indexFolder(m_catalog, m_root);
    }

    static const std::vector<File>& files()
    {
        // Built once and returned by reference, so SetUp and every rule see the same list. big.csv
        // is 10 bytes repeated 30000 times, 300000 bytes in all.
        static const std::vector<File> list = {
            {"a.txt", "The quick brown fox jumps over the lazy dog.", "2024-03-10"},
            {"b.txt", "quick, brown; fox! the report draft", "2024-05-02"},
            {"c.md", "brown quick fox, the repository notes", "2024-06-15"},
            {"sub/budget report.txt", "2023 budget report of the lantern project", "2024-01-20"},
            {"sub/deep/notes.py", "def report(): return 'quick repo'", "2024-05-01"},
            {"sub/report-2023.pdf", makePdf("Annual report of the lantern fund"), "2024-02-02",
             "Annual report of the lantern fund"},
            {"photos/beach.jpg", QByteArray("\xff\xd8\xff\xe0"), "2024-07-01"},
            {"big.csv", QByteArray("row,value\n").repeated(30000), "2024-04-04"},
        };
        return list;
    }

    QStringList found(const QString& text) const
    {
        QStringList names;
        // The home folder is root/sub, so "~" in an in: filter means root/sub.
        const StatementResult result = StatementProvider(m_catalog).run(
            SearchSyntax::read(text, m_root + QStringLiteral("/sub")).statement);
        for (const QVariantList& row : result.rows)
            names << row.at(result.columnIndex(QStringLiteral("Filename"))).toString();
        names.sort();
        return names;
    }

    TestFolder m_folder;
    QString m_root;
    QString m_catalog;
};

// Each text found exactly the files its meaning picks from the fixture.
TEST_F(QuerySearchTest, FindsWhatTheReferenceFinds)
{
    using Rule = std::function<bool(const File&)>;
    // True when the file's name ends with a dot and the given ending.
    const auto ext = [](const File& f, const char* e) {
        return f.name().endsWith(QLatin1Char('.') + QLatin1String(e));
    };
    const auto day = [](const File& f) {
        return QDate::fromString(f.day, "yyyy-MM-dd");
    };
    // The boundary day for the after: and before: cases.
    const QDate may1(2024, 5, 1);
    const std::pair<QString, Rule> cases[] = {
        // Without an operator: one phrase, as always.
        {"brown quick",
         [](const File& f) {
             // Without an operator the whole text is one phrase, as in the phrase tests.
             return phrase(f, "brown quick");
         }},
        {"\"quick brown\" fox",
         [](const File& f) {
             return phrase(f, "quick brown") && phrase(f, "fox");
         }},
        {"fox quick \"brown\"",
         [](const File& f) {
             // A quoted part turns the text into separate terms that must all hold.
             return phrase(f, "fox") && phrase(f, "quick") && phrase(f, "brown");
         }},
        {"quick -lazy",
         [](const File& f) {
             return phrase(f, "quick") && !phrase(f, "lazy");
         }},
        {"report -\"budget report\"",
         [](const File& f) {
             return phrase(f, "report") && !phrase(f, "budget report");
         }},
        {"lazy OR repository OR lantern",
         [](const File& f) {
             return phrase(f, "lazy") || phrase(f, "repository") || phrase(f, "lantern");
         }},
        {"\"budget report\" OR fox quick",
         [](const File& f) {
             // OR binds tighter than the implicit AND: (budget report OR fox) AND quick.
             return (phrase(f, "budget report") || phrase(f, "fox")) && phrase(f, "quick");
         }},
        {"repo*",
         [](const File& f) {
             return startsWord(f, "repo");
         }},
        {"REPO* -draft",
         [](const File& f) {
             return startsWord(f, "repo") && !phrase(f, "draft");
         }},
        {"name:report",
         [](const File& f) {
             return inOrder(f.nameWords(), "report");
         }},
        {"report -name:report",
         [](const File& f) {
             return phrase(f, "report") && !inOrder(f.nameWords(), "report");
         }},
        {"ext:md",
         [&](const File& f) {
             return ext(f, "md");
         }},
        {"ext:PDF lantern",
         [&](const File& f) {
             return ext(f, "pdf") && phrase(f, "lantern");
         }},
        {"type:picture",
         [&](const File& f) {
             return ext(f, "jpg");
         }},
        {"type:code report",
         [&](const File& f) {
             return ext(f, "py") && phrase(f, "report");
         }},
        {"type:text quick",
         [&](const File& f) {
             // The text type covers both .txt and .md files.
             return (ext(f, "txt") || ext(f, "md")) && phrase(f, "quick");
         }},
        {"report in:~",
         [](const File& f) {
             // "~" is root/sub, so only files below sub count.
             return f.path.startsWith("sub/") && phrase(f, "report");
         }},
        {"report in:~/deep",
         [](const File& f) {
             return f.path.startsWith("sub/deep/") && phrase(f, "report");
         }},
        {"quick after:2024-05-01",
         [&](const File& f) {
             // after: includes the day itself, while before: below excludes it.
             return phrase(f, "quick") && day(f) >= may1;
         }},
        {"quick before:2024-05-01",
         [&](const File& f) {
             return phrase(f, "quick") && day(f) < may1;
         }},
        {"row size>200k",
         [](const File& f) {
             // A k is 1024 bytes, so 200k is 204800; only big.csv, at 300000 bytes, exceeds it.
             return phrase(f, "row") && f.contents.size() > 204800;
         }},
        {"quick size<40",
         [](const File& f) {
             return phrase(f, "quick") && f.contents.size() < 40;
         }},
        {"absent* OR nowhere",
         [](const File&) {
             return false;
         }},
    };
    for (const auto& [text, rule] : cases) {
        SCOPED_TRACE(text.toStdString());
        QStringList expected;
        for (const File& file : files())
            if (rule(file))
                expected << file.name();
        expected.sort();
        // On failure the statement built from the text is printed as well.
        EXPECT_EQ(found(text), expected)
            << SearchSyntax::read(text, m_root + QStringLiteral("/sub")).statement.toStdString();
    }
}

// The compact hits the result pages read count, rank, sort and test a query too.
TEST_F(QuerySearchTest, QueriesAreCountedAndSortedThroughTheCompactHits)
{
    const StatementProvider provider(m_catalog);
    // Home is root here, so no folder limits this statement.
    const QString statement =
        SearchSyntax::read(QStringLiteral("report lantern*"), m_root).statement;
    // One window of at most 10 hits in relevance order, with the total count of matches.
    const HitWindow window = provider.firstHits(statement, HitOrder::Relevance, 10);
    EXPECT_EQ(window.count, 2);
    // Paths are looked up in encoded form and give an id only when the file is in the catalogue.
    const auto budget = provider.idOfPath(QFile::encodeName(m_root + "/sub/budget report.txt"));
    const auto fund = provider.idOfPath(QFile::encodeName(m_root + "/sub/report-2023.pdf"));
    ASSERT_TRUE(budget && fund);
    EXPECT_EQ(std::set<qint64>(window.ids.begin(), window.ids.end()),
              std::set<qint64>({*budget, *fund}));
    // holds tests one id against the statement without fetching a window.
    EXPECT_TRUE(provider.holds(statement, *budget));
    const auto other = provider.idOfPath(QFile::encodeName(m_root + "/b.txt"));
    EXPECT_FALSE(provider.holds(statement, *other));
    // Counted alike in every order, whatever narrows the words: the name, a
    // condition on the files, a folder.
    for (const char* text :
         {"name:report", "report size>40", "report in:~", "repo*", "fox -lazy"}) {
        SCOPED_TRACE(text);
        const QString query =
            SearchSyntax::read(QString::fromUtf8(text), m_root + "/sub").statement;
        const auto rows = static_cast<qint64>(provider.run(query).rows.size());
        EXPECT_GT(rows, 0);
        // The count must equal the rows a full run returns, in relevance and date order alike,
        // however the query is narrowed.
        EXPECT_EQ(provider.firstHits(query, HitOrder::Relevance, 10).count, rows);
        EXPECT_EQ(provider.firstHits(query, HitOrder::Date, 10).count, rows);
    }
    // By size: the smaller first.
    const HitWindow bySize = provider.firstHits(statement, HitOrder::Size, 10);
    EXPECT_EQ(bySize.count, 2);
    // The short text file comes before the larger PDF.
    EXPECT_EQ(bySize.ids, std::vector<qint64>({*budget, *fund}));
}

} // namespace

namespace {

// The fixed head of every statement: %1 is the scope folder and %2 the condition.
const QString kHead = QStringLiteral(" SELECT Filename, Size, Write, Path \r\n"
                                     " FROM SCOPE('DEEP TRAVERSAL OF \"%1\"') \r\n WHERE %2 \r\n");

TEST(SearchSyntaxTest, TextBecomesTheStatement)
{
    // The folder used when the text has no in: filter.
    const QString all = QStringLiteral("\\");
    // Double quotes inside a phrase are doubled and apostrophes become two apostrophes. Sizes are
    // in powers of 1024: 10M is 10485760 and 1.5k is 1536. An in: path is resolved against home,
    // with "../" steps removed.
    const std::tuple<QString, QString, QString> cases[] = {
        // No operator: the phrase as always, quotes doubled.
        {"two words", all, "CONTAINS('\"two words\"')"},
        {"say \"hi", all, "CONTAINS('\"say \"\"hi\"')"},
        {"well-known e-mail", all, "CONTAINS('\"well-known e-mail\"')"},
        {"OR else", all, "CONTAINS('\"OR else\"')"},
        {"--version - x", all, "CONTAINS('\"--version - x\"')"},
        {"a* x", all, "CONTAINS('\"a* x\"')"},
        {"x a*", all, "CONTAINS('\"x a* \"')"},
        {"\"a b\" co* -d c*", all, "CONTAINS('\"a b\" AND \"co*\" AND \"c\" AND NOT \"d\"')"},
        {"say \"hi\"", all, "CONTAINS('\"say\" AND \"hi\"')"},
        {"x OR y z", all, "CONTAINS('(\"x\" OR \"y\") AND \"z\"')"},
        {"don't -\"it's\"", all, "CONTAINS('\"don''t\" AND NOT \"it''s\"')"},
        {"report in:~/Docs/../Documents after:2024-05-01 size>10M", "/home/ann/Documents",
         "CONTAINS('\"report\"') AND Write >= '2024-05-01' AND Size > 10485760"},
        {"x before:2024-06-01 size<1.5k", all,
         "CONTAINS('\"x\"') AND Write < '2024-06-01' AND Size < 1536"},
        {"plan name:budget -name:old", all,
         "CONTAINS('\"plan\"') AND CONTAINS(Filename, '\"budget\"') AND "
         "NOT CONTAINS(Filename, '\"old\"')"},
        {"ext:pdf", all, "CONTAINS(Filename, '(\"pdf\")') AND Filename LIKE '%.pdf'"},
        {"type:archive name:backup -old", all,
         "CONTAINS(Filename, '(\"zip\" OR \"tar\" OR \"gz\" OR \"tgz\" OR "
         "\"bz2\" OR \"xz\" OR \"7z\" OR \"rar\" OR \"zst\") AND (\"backup\")') AND NOT "
         "CONTAINS('\"old\"') AND "
         "(Filename LIKE '%.zip' OR Filename LIKE '%.tar' OR Filename LIKE '%.gz' OR Filename LIKE "
         "'%.tgz' OR Filename LIKE '%.bz2' OR Filename LIKE '%.xz' OR Filename LIKE '%.7z' OR "
         "Filename LIKE '%.rar' OR Filename LIKE '%.zst')"},
        {"in:\"~/My Docs\" yo*", "/home/ann/My Docs", "CONTAINS('\"yo*\"')"},
        {"in:/home/ann/it's yo*", "/home/ann/it''s", "CONTAINS('\"yo*\"')"},
    };
    for (const auto& [text, folder, where] : cases) {
        SCOPED_TRACE(text.toStdString());
        const SearchText read = SearchSyntax::read(text, QStringLiteral("/home/ann"));
        // The whole statement text must match, head included.
        EXPECT_EQ(read.statement, kHead.arg(folder, where));
        // Every statement made is one the provider reads.
        EXPECT_NO_THROW(StatementParser::parse(read.statement));
    }
}

TEST(SearchSyntaxTest, TermsForExcerptsLeaveOutWhatIsExcluded)
{
    const SearchText read = SearchSyntax::read(QStringLiteral("\"a b\" co* -d e OR f name:g"), "/");
    // Excluded words and name: filters give no terms, and co* gives the term "co" marked as a
    // prefix.
    EXPECT_EQ(read.terms,
              std::vector<SearchTerm>({{"a b", false}, {"co", true}, {"e", false}, {"f", false}}));
    // Text without operators gives a single term holding the whole phrase.
    EXPECT_EQ(SearchSyntax::read(QStringLiteral("plain text"), "/").terms,
              std::vector<SearchTerm>({{"plain text", false}}));
}

TEST(SearchSyntaxTest, MistakesAreNamedWithTheirPlace)
{
    // The character position counts from 1: in "a OR -b" the "-b" starts at character 6.
    const std::pair<const char*, const char*> cases[] = {
        {"x size>big", "size> needs a size such as 10M, 200k or 1.5G (at character 3: size>big)"},
        {"x after:yesterday", "after: needs a date such as 2024-05-01 (at character 3"},
        {"x before:2024-02-30", "before: needs a date"},
        {"x type:spreadsheet",
         "type: is one of document, pdf, text, code, picture, audio, video, archive"},
        {"x in:Documents", "in: needs a full folder path"},
        {"x ext:p%f", "ext: needs a file name ending"},
        {"-draft", "nothing to look for"},
        {"in:/tmp size>1M", "nothing to look for"},
        {"a OR -b", "OR joins two words or phrases to look for (at character 6: -b)"},
        {"ext:pdf OR x", "OR joins two words or phrases, not ext:"},
        {"in:/a in:/b x", "in: stands once (at character 7: in:/b)"},
        {"x -size>1M", "only words, phrases and name: can be left out"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            SearchSyntax::read(QString::fromUtf8(text), QStringLiteral("/home/ann"));
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            // The expected text only has to appear inside the message, so the message may carry
            // more.
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

} // namespace
