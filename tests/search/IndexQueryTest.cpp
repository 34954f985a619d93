/*
 * Checks how IndexQuery builds its search statement, orders the hits by each sort key, and fills
 * or empties a ResultsTable. The first tests feed it canned answers through a FakeIndex runner
 * that records every statement. The later tests add a catalogue version, so that kept hits are
 * reused only while that version is unchanged. The last tests run against a real catalogue written
 * by FileCatalog. There, hits are held in compact form and full rows are read only for the page
 * asked for, and every order must match what the uncached statement path gives.
 */
#include "search/IndexQuery.h"

#include "indexer/FileCatalog.h"
#include "search/CatalogVersion.h"
#include "search/ResultsTable.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Gathers the FILENAME of each row in the table's own order, so one list comparison checks both
// the hits and their sort.
QStringList names(const ResultsTable& table)
{
    QStringList out;
    for (const ResultRow& row : table.rows())
        out << row.FILENAME;
    return out;
}

// Holds one fixed answer for every statement and appends each statement it receives. Tests can
// therefore count how often the index was asked.
struct FakeIndex
{
    StatementResult answer;
    QStringList statements;
    // The returned runner captures this, so the FakeIndex must outlive every IndexQuery built from
    // it.
    StatementRunner runner()
    {
        return [this](const QString& statement) {
            statements << statement;
            return answer;
        };
    }
};

// The SELECT and SCOPE head is the same for every text; only the WHERE clause changes. The text is
// wrapped in double quotes as one phrase. A single quote is doubled, so "don't" becomes don''t. A
// lone double quote is doubled inside the phrase.
TEST(IndexQueryTest, StatementQuotesTheTextAsOnePhrase)
{
    const QString head = QStringLiteral(" SELECT Filename, Size, Write, Path \r\n"
                                        " FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') \r\n");
    const struct
    {
        QString text;
        QString where;
    } cases[] = {
        {QStringLiteral("two words"), QStringLiteral(" WHERE CONTAINS('\"two words\"') \r\n")},
        {QStringLiteral("C:\\temp:x"), QStringLiteral(" WHERE CONTAINS('\"C:\\temp:x\"') \r\n")},
        {QStringLiteral("don't"), QStringLiteral(" WHERE CONTAINS('\"don''t\"') \r\n")},
        // A lone double quote is part of the phrase; a pair makes a phrase of its own.
        {QStringLiteral("say \"hi"), QStringLiteral(" WHERE CONTAINS('\"say \"\"hi\"') \r\n")},
        {QStringLiteral("say \"hi there\""),
         QStringLiteral(" WHERE CONTAINS('\"say\" AND \"hi there\"') \r\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IndexQuery::statementFor(c.text), head + c.where) << c.text.toStdString();
}

// Sort keys are expected to be taken in any case: "PATH" works like "path".
TEST(IndexQueryTest, RelevancyShowsTheBestHitFirstAndKeysSortAscending)
{
    FakeIndex index;
    // Least relevant first, as the provider delivers.
    index.answer = indexResult({indexRow(QStringLiteral("b.txt"), 300, 39000.0),
                                indexRow(QStringLiteral("C.txt"), 100, 39002.0),
                                indexRow(QStringLiteral("a.txt"), 200, 39001.0)});
    // The rows arrive as b, C, a. Relevancy reverses them to a, C, b. Filename ignores case,
    // giving a, b, C. Size ascends over 100, 200, 300, giving C, a, b. Date ascends over 39000,
    // 39001, 39002, giving b, a, C.
    const IndexQuery query(index.runner());
    ResultsTable table;

    // A true result means at least one hit was loaded.
    EXPECT_TRUE(query.LoadResults(QStringLiteral("word"), QStringLiteral("relevancy"), table));
    EXPECT_EQ(names(table), QStringList({"a.txt", "C.txt", "b.txt"}));
    query.LoadResults(QStringLiteral("word"), QStringLiteral("filename"), table);
    EXPECT_EQ(names(table), QStringList({"a.txt", "b.txt", "C.txt"}));
    query.LoadResults(QStringLiteral("word"), QStringLiteral("size"), table);
    EXPECT_EQ(names(table), QStringList({"C.txt", "a.txt", "b.txt"}));
    query.LoadResults(QStringLiteral("word"), QStringLiteral("date"), table);
    EXPECT_EQ(names(table), QStringList({"b.txt", "a.txt", "C.txt"}));
    query.LoadResults(QStringLiteral("word"), QStringLiteral("PATH"), table);
    EXPECT_EQ(names(table), QStringList({"a.txt", "b.txt", "C.txt"}));
    // Every call asks the index again.
    EXPECT_EQ(index.statements.size(), 5);
}

// The sizes lie past the 32-bit range: 2147483648 is one above the largest signed 32-bit value,
// and 5000000000 exceeds the unsigned one. A 2500-character name must not be cut. The date's
// fraction of .25 must survive.
TEST(IndexQueryTest, HugeFilesAndLongNamesAreKeptWhole)
{
    FakeIndex index;
    const QString longName = QString(2500, QLatin1Char('n'));
    index.answer =
        indexResult({indexRow(QStringLiteral("big.iso"), Q_INT64_C(5000000000), 39000.25),
                     indexRow(longName, 2147483648LL, 39000.0)});
    ResultsTable table;
    ASSERT_TRUE(IndexQuery(index.runner())
                    .LoadResults(QStringLiteral("iso"), QStringLiteral("relevancy"), table));
    ASSERT_EQ(table.count(), 2);
    // The long name was delivered last, so relevancy order puts it first.
    EXPECT_EQ(table.rows()[0].FILENAME, longName);
    // Expects the path to be the name plus 16 characters that indexRow adds, with nothing
    // truncated.
    EXPECT_EQ(table.rows()[0].PATH.size(), 2500 + 16);
    EXPECT_EQ(*table.rows()[0].SIZE, 2147483648LL);
    EXPECT_EQ(*table.rows()[1].SIZE, Q_INT64_C(5000000000));
    EXPECT_DOUBLE_EQ(*table.rows()[1].DATE, 39000.25);
}

// Both an empty answer and a thrown error must leave the table empty, not holding the previous
// search's rows.
TEST(IndexQueryTest, NoHitsEmptiesTheTableAndErrorsReachTheCaller)
{
    FakeIndex index;
    index.answer = indexResult({indexRow(QStringLiteral("a"), 1, 1.0)});
    IndexQuery query(index.runner());
    ResultsTable table;
    query.LoadResults(QStringLiteral("aa"), QStringLiteral("relevancy"), table);
    ASSERT_EQ(table.count(), 1);

    index.answer = indexResult({});
    // An empty answer returns false and also clears the row loaded just before.
    EXPECT_FALSE(query.LoadResults(QStringLiteral("zz"), QStringLiteral("size"), table));
    EXPECT_EQ(table.count(), 0);

    // Refills the table so the later count of zero proves that the failing call cleared it.
    index.answer = indexResult({indexRow(QStringLiteral("a"), 1, 1.0)});
    query.LoadResults(QStringLiteral("aa"), QStringLiteral("relevancy"), table);
    const IndexQuery failing(
        [](const QString&) -> StatementResult { throw StatementError("catalogue missing"); });
    // The StatementError is not caught inside LoadResults; it propagates to the caller.
    EXPECT_THROW(failing.LoadResults(QStringLiteral("aa"), QStringLiteral("relevancy"), table),
                 StatementError);
    EXPECT_EQ(table.count(), 0);
}

// Columns are matched by name regardless of case and order. Bad values become empty fields. The
// table reverses the delivered order, so the short second row lands at index 0. It has only two
// values, so its Path is empty.
TEST(IndexQueryTest, BrokenRowsGiveEmptyFieldsNotFailures)
{
    StatementResult result;
    // Columns in another order and case, one missing, values of the wrong type.
    result.columns = {QStringLiteral("PATH"), QStringLiteral("size"), QStringLiteral("FileName")};
    result.rows = {{QStringLiteral("/x/a"), QStringLiteral("not a number"), QStringLiteral("a")},
                   {QVariant(), QVariant()}};
    ResultsTable table;
    table.fill(result);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.rows()[0].PATH, QString());
    EXPECT_EQ(table.rows()[1].FILENAME, QStringLiteral("a"));
    EXPECT_EQ(table.rows()[1].PATH, QStringLiteral("/x/a"));
    // "not a number" gives no size. There is no Write column at all, so the date is empty too.
    EXPECT_FALSE(table.rows()[1].SIZE.has_value());
    EXPECT_FALSE(table.rows()[1].DATE.has_value());
}

} // namespace

namespace {

// A fake index whose answer and version the test sets.
struct VersionedIndex
{
    FakeIndex index;
    // Read anew on every call through source(), so a test can change the version between searches;
    // nullopt stands for no known version.
    std::optional<QByteArray> version = QByteArray("1");
    CatalogSource source()
    {
        return CatalogSource(index.runner(), [this] { return version; });
    }
};

} // namespace

// Traces the kept hits. The first "word" runs a statement. Later "word" calls at version 1 reuse
// it under any sort. "other" replaces the kept hits, so "word" must search again. Moving to
// version 2 searches again. With no version, every call searches. Back at version 2, the hits from
// the earlier version 2 search are still not reused.
TEST(IndexQueryTest, KeptHitsServeOtherPagesAndOrdersOnlyWhileTheCatalogueIsUnchanged)
{
    VersionedIndex catalog;
    catalog.index.answer = indexResult({indexRow(QStringLiteral("b.txt"), 300, 39000.0),
                                        indexRow(QStringLiteral("C.txt"), 100, 39002.0),
                                        indexRow(QStringLiteral("a.txt"), 200, 39001.0)});
    const IndexQuery query(catalog.source());
    const IndexQuery uncached(catalog.index.runner());
    const struct
    {
        const char* text;
        const char* sort;
        std::optional<QByteArray> version;
        bool searches;
    } steps[] = {
        {"word", "relevancy", QByteArray("1"), true},
        {"word", "size", QByteArray("1"), false},
        {"word", "size", QByteArray("1"), false},
        {"word", "FileName", QByteArray("1"), false},
        {"word", "relevancy", QByteArray("1"), false},
        {"other", "relevancy", QByteArray("1"), true},
        {"word", "date", QByteArray("1"), true},
        {"word", "date", QByteArray("2"), true},
        {"word", "path", std::nullopt, true},
        {"word", "path", std::nullopt, true},
        {"word", "path", QByteArray("2"), true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.text) + " " + step.sort);
        catalog.version = step.version;
        // Counted before the cached query runs and checked before the uncached one runs. The
        // uncached query uses the same FakeIndex, so its own statement must not be counted.
        const qsizetype before = catalog.index.statements.size();
        ResultsTable table;
        ResultsTable fresh;
        EXPECT_TRUE(query.LoadResults(QLatin1String(step.text), QLatin1String(step.sort), table));
        EXPECT_EQ(catalog.index.statements.size() - before, step.searches ? 1 : 0);
        // The uncached query always asks the index, so it gives the reference order for each step.
        uncached.LoadResults(QLatin1String(step.text), QLatin1String(step.sort), fresh);
        EXPECT_EQ(names(table), names(fresh));
    }
}

// After a failure at an unchanged version, asking for "aa" again must go to the index, and so
// throw. The hits kept from the first "aa" must not be reused.
TEST(IndexQueryTest, AFailedSearchLeavesNoHitsToReuse)
{
    VersionedIndex catalog;
    catalog.index.answer = indexResult({indexRow(QStringLiteral("a.txt"), 1, 1.0)});
    bool failing = false;
    const IndexQuery query(CatalogSource(
        [&](const QString& statement) {
            if (failing)
                throw StatementError("catalogue damaged");
            // Delegates to a fresh FakeIndex runner, so each statement is still recorded and gets
            // the shared answer.
            return catalog.index.runner()(statement);
        },
        [&] { return catalog.version; }));
    ResultsTable table;
    query.LoadResults(QStringLiteral("aa"), QStringLiteral("relevancy"), table);
    failing = true;
    EXPECT_THROW(query.LoadResults(QStringLiteral("bb"), QStringLiteral("relevancy"), table),
                 StatementError);
    EXPECT_THROW(query.LoadResults(QStringLiteral("aa"), QStringLiteral("relevancy"), table),
                 StatementError);
    EXPECT_EQ(table.count(), 0);
}

// The real catalogue: what the indexer commits is found by the next search,
// also when the catalogue file is replaced by a new one.
TEST(IndexQueryTest, CommittedFilesAppearOnTheNextSearch)
{
    TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("catalog.db"));
    // Each call opens, writes and commits through its own FileCatalog. Each commit is therefore a
    // separate change that the version must reflect.
    const auto add = [&](const char* file, std::string_view text) {
        FileCatalog catalog(path);
        catalog.open();
        catalog.begin();
        catalog.put(std::string("/docs/") + file, file, FileStamp{1, 1, 1, 1}, text);
        catalog.commit();
    };
    // Held by a shared pointer because the version lambda is copied into CatalogSource and must
    // keep the CatalogVersion alive.
    auto version = std::make_shared<CatalogVersion>(path);
    const CatalogSource source([provider = StatementProvider(path)](
                                   const QString& statement) { return provider.run(statement); },
                               [version] { return version->current(); });
    const IndexQuery query{source};
    ResultsTable table;

    // No catalogue file exists yet, so the statement fails and the error reaches the caller.
    EXPECT_THROW(query.LoadResults(QStringLiteral("blue sky"), QStringLiteral("path"), table),
                 StatementError);
    add("one.txt", "under a blue sky");
    ASSERT_TRUE(query.LoadResults(QStringLiteral("blue sky"), QStringLiteral("path"), table));
    EXPECT_EQ(names(table), QStringList({"one.txt"}));

    // A search at the new version must see two.txt instead of reusing the single kept hit.
    add("two.txt", "another blue sky");
    query.LoadResults(QStringLiteral("blue sky"), QStringLiteral("path"), table);
    EXPECT_EQ(names(table), QStringList({"one.txt", "two.txt"}));

    // Deletes the catalogue and its -wal and -shm companion files. The next add then builds a new
    // file in which only three.txt exists.
    ASSERT_TRUE(QFile::remove(path));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    add("three.txt", "a blue sky again");
    query.LoadResults(QStringLiteral("blue sky"), QStringLiteral("path"), table);
    EXPECT_EQ(names(table), QStringList({"three.txt"}));
}

namespace {

// A catalogue written by the indexer's own writer.
struct RealCatalog
{
    TestFolder folder;
    QString path = folder.filePath(QStringLiteral("catalog.db"));
    // The file name is the part after the last '/'. The write time is given in seconds and scaled
    // by 10^9 in the stamp, and the size is used twice.
    void add(const std::string& file, std::string_view text, qint64 size, qint64 writeSeconds)
    {
        FileCatalog catalog(path);
        catalog.open();
        catalog.begin();
        catalog.put(file, file.substr(file.rfind('/') + 1),
                    FileStamp{size, writeSeconds * 1000000000LL, 1, size}, text);
        catalog.commit();
    }
};

} // namespace

// The catalogue's compact hits sort exactly as full rows do (names and paths
// with their case and accents, sizes, dates), and only the page's rows are read.
TEST(IndexQueryTest, CompactHitsOfTheCatalogueSortAsFullRowsDo)
{
    // Relevance follows mentions of "ember". The counts are caf 6, beta 5, ÉTÉ 4, été 3, zeta 2,
    // Alpha 1. other.txt has none, so six files match.
    RealCatalog real;
    // More mentions rank higher; the names mix case and accents.
    real.add("/docs/b/zeta.txt", "ember ember", 500, 3000);
    real.add("/docs/A/Alpha.txt", "ember", 100, 1000);
    real.add("/docs/a/\xc3\xa9t\xc3\xa9.txt", "ember ember ember", 300, 2000);
    real.add("/docs/C/\xc3\x89T\xc3\x89.txt", "ember ember ember ember", 300, 4000);
    real.add("/docs/c/beta.txt", "ember ember ember ember ember", 200, 1000);
    real.add("/docs/x/caf\xe9.txt", "ember ember ember ember ember ember", 50, 5000);
    real.add("/docs/other.txt", "nothing here", 1, 1);

    const StatementProvider provider(real.path);
    int rowsRead = 0;
    CatalogSource compact = CatalogSource::of(provider, [] { return QByteArray("1"); });
    const auto rows = compact.hits.rows;
    // Wraps the row reader to count the ids asked for. A search should read none, and a page
    // should read only its own rows.
    compact.hits.rows = [&rowsRead, rows](const std::vector<qint64>& ids) {
        rowsRead += static_cast<int>(ids.size());
        return rows(ids);
    };
    const IndexQuery query(compact);
    const IndexQuery full([&](const QString& statement) { return provider.run(statement); });
    for (const char* key : {"relevancy", "filename", "path", "size", "date"}) {
        SCOPED_TRACE(key);
        ResultsTable table;
        ResultsTable reference;
        ASSERT_TRUE(query.LoadResults(QStringLiteral("ember"), QLatin1String(key), table));
        full.LoadResults(QStringLiteral("ember"), QLatin1String(key), reference);
        EXPECT_EQ(table.count(), 6);
        EXPECT_EQ(rowsRead, 0);
        EXPECT_EQ(names(table), names(reference));
        rowsRead = 0;
        // A page of two rows starting at index 2 must trigger exactly two row reads.
        const std::vector<ResultRow> page = table.rows(2, 2);
        EXPECT_EQ(rowsRead, 2);
        ASSERT_EQ(page.size(), 2u);
        EXPECT_EQ(page[0].PATH, reference.rows()[2].PATH);
        EXPECT_EQ(page[1].nativePath, reference.rows()[3].nativePath);
        rowsRead = 0;
    }
    ResultsTable table;
    query.LoadResults(QStringLiteral("ember"), QStringLiteral("relevancy"), table);
    // This name's bytes are not valid UTF-8, so it shows with the replacement character. It leads
    // the relevancy order with six mentions.
    EXPECT_EQ(names(table).front(), QString::fromUtf8("caf\xef\xbf\xbd.txt"));
    // containsPath matches the stored raw bytes, not the re-encoded name, so the UTF-8 form of the
    // same name is not found.
    EXPECT_TRUE(table.containsPath("/docs/x/caf\xe9.txt"));
    EXPECT_FALSE(table.containsPath("/docs/other.txt"));
    EXPECT_FALSE(table.containsPath("/docs/x/caf\xc3\xa9.txt"));
    // Case is ignored beyond ASCII too: "été.txt" and "ÉTÉ.txt" are equal
    // names, in relevancy order between them.
    query.LoadResults(QStringLiteral("ember"), QStringLiteral("filename"), table);
    const QStringList byName = names(table);
    // The ÉTÉ file has four mentions and the été file three, so ÉTÉ comes first.
    EXPECT_EQ(byName.mid(4, 2), QStringList({QString::fromUtf8("\xc3\x89T\xc3\x89.txt"),
                                             QString::fromUtf8("\xc3\xa9t\xc3\xa9.txt")}));

    // A file removed after the search is left out of the page, not shown empty.
    {
        FileCatalog catalog(real.path);
        catalog.open();
        // The table still counts six hits. Only the page read drops the missing row, giving five
        // rows for a six-row page.
        catalog.remove(catalog.find("/docs/b/zeta.txt")->id);
    }
    EXPECT_EQ(table.rows(0, 6).size(), 5u);
}

// More hits than the first window: the last page, read at once or after every
// page before it, holds what a sort of every hit would put there, in each
// order; the search itself fetched only the first window.
TEST(IndexQueryTest, PagesBeyondTheFirstWindowMatchTheFullSort)
{
    RealCatalog real;
    {
        FileCatalog catalog(real.path);
        catalog.open();
        catalog.begin();
        // 1100 files match. Names repeat every 97, sizes every 37 and dates every 53, while paths
        // stay unique through the index i. other.txt does not match.
        for (int i = 0; i < 1100; ++i) {
            // Names, sizes, dates and relevance all repeat, so ties are many.
            const std::string name = "note-" + std::to_string(i % 97) + ".txt";
            std::string text = i % 10 == 0 ? "ember ember" : "ember";
            for (int word = 0; word < i % 10; ++word)
                text += " filler";
            catalog.put("/home/" + std::to_string(i % 13) + '/' + std::to_string(i) + '/' + name,
                        name, FileStamp{i % 37, (i % 53) * 1000000000LL, 1, i}, text);
        }
        catalog.put("/home/other.txt", "other.txt", FileStamp{1, 1, 1, 9999}, "no match");
        catalog.commit();
    }
    const StatementProvider provider(real.path);
    std::vector<size_t> limits;
    CatalogSource compact = CatalogSource::of(provider, [] { return QByteArray("1"); });
    const auto first = compact.hits.first;
    // Records the limit of each forward fetch. The next wrapper does the same for fetches from the
    // end.
    compact.hits.first = [&limits, first](const QString& statement, HitOrder order, size_t limit) {
        limits.push_back(limit);
        return first(statement, order, limit);
    };
    std::vector<size_t> fromEnd;
    const auto last = compact.hits.last;
    compact.hits.last = [&fromEnd, last](const QString& statement, HitOrder order, size_t limit) {
        fromEnd.push_back(limit);
        return last(statement, order, limit);
    };
    const IndexQuery query(compact);
    const IndexQuery full([&](const QString& statement) { return provider.run(statement); });
    const auto paths = [](const std::vector<ResultRow>& rows) {
        QStringList out;
        for (const ResultRow& row : rows)
            out << row.PATH;
        return out;
    };
    for (const char* key : {"relevancy", "filename", "path", "size", "date"}) {
        SCOPED_TRACE(key);
        ResultsTable reference;
        full.LoadResults(QStringLiteral("ember"), QLatin1String(key), reference);
        const QStringList expected = paths(reference.rows());
        // The uncached query sorts all 1100 hits and gives the expected paths in each order.
        ASSERT_EQ(expected.size(), 1100);

        // Straight to the last page, on a search of its own.
        const IndexQuery fresh(compact);
        ResultsTable jumped;
        limits.clear();
        fromEnd.clear();
        ASSERT_TRUE(fresh.LoadResults(QStringLiteral("ember"), QLatin1String(key), jumped));
        EXPECT_EQ(jumped.count(), 1100);
        EXPECT_EQ(limits, std::vector<size_t>({CatalogHitList::kFirstWindow}));
        // A page of 100 from 1050 runs past the end and returns the last 50 rows.
        EXPECT_EQ(paths(jumped.rows(1050, 100)), expected.mid(1050));
        // Read from the end: the hits before the page were not fetched.
        EXPECT_EQ(limits.size(), 1u);
        EXPECT_EQ(fromEnd, std::vector<size_t>({CatalogHitList::kFirstWindow}));
        // A middle page read after the jump must still equal the full sort.
        EXPECT_EQ(paths(jumped.rows(640, 20)), expected.mid(640, 20));

        // Page by page: the window widens as the pages go on.
        ResultsTable paged;
        // Reuses one IndexQuery across all keys; only the sort key changes between them.
        query.LoadResults(QStringLiteral("ember"), QLatin1String(key), paged);
        QStringList seen;
        // Eleven pages of 100 cover the 1100 hits in order.
        for (qsizetype page = 0; page < paged.count(); page += 100)
            seen += paths(paged.rows(page, 100));
        EXPECT_EQ(seen, expected);
    }
}
