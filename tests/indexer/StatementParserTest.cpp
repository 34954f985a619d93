/*
 * Checks StatementParser::parse from three sides. A table of accepted statements is compared field
 * by field with the ParsedStatement each yields. One statement with nested CONTAINS and file
 * conditions has its condition tree walked node by node. A table of rejected statements must each
 * throw a StatementError whose message contains a given fragment. The parser is used only through
 * the static parse call, so each case stands alone and nothing is carried between cases.
 */
#include "indexer/StatementParser.h"

#include "indexer/StatementProvider.h"

#include <gtest/gtest.h>

namespace {

// One accepted statement, with the phrase, folder, depth and comma-joined column list the parser
// must produce for it; the columns are compared as one string, so their order and count both
// matter.
struct Accepted
{
    const char* statement;
    const char* phrase;
    const char* folder; // "" = whole catalogue
    bool deep;
    const char* columns;
};

TEST(StatementParserTest, AcceptsTheSearchStatementAndItsVariants)
{
    // The scopes "\" and "/" both come out as an empty folder, and a trailing slash is dropped, so
    // "/home/ann/Docs/" becomes "/home/ann/Docs"; SHALLOW gives deep false, and keywords written
    // in lower case are accepted too.
    const Accepted cases[] = {
        // The desktop search's own three lines, CRLF after each.
        {" SELECT Filename, Size, Write, Path \r\n FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') \r\n"
         " WHERE CONTAINS('\"annual report\"') \r\n",
         "annual report", "", true, "Filename,Size,Write,Path"},
        {"select path from scope('deep traversal of \"/\"') where contains('\"x\"')", "x", "", true,
         "path"},
        {"SELECT Path,Size FROM SCOPE('SHALLOW TRAVERSAL OF \"/home/ann/Docs/\"') WHERE "
         "CONTAINS('\"x\"')",
         "x", "/home/ann/Docs", false, "Path,Size"},
        // A doubled single quote inside the argument, a doubled double quote inside the phrase.
        {"SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') WHERE CONTAINS('\"don''t say "
         "\"\"hi\"\"\"')",
         "don't say \"hi\"", "", true, "Path"},
        // A colon and a backslash reach the phrase unchanged.
        {"SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') WHERE CONTAINS('\"C:\\Docs\"')",
         "C:\\Docs", "", true, "Path"},
        {"SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') WHERE CONTAINS('\"\"')", "", "", true,
         "Path"},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.statement);
        const ParsedStatement parsed = StatementParser::parse(QString::fromUtf8(c.statement));
        EXPECT_EQ(parsed.phrase, QString::fromUtf8(c.phrase));
        EXPECT_EQ(parsed.folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(parsed.deep, c.deep);
        // Joining with a comma puts the column list in the table's form; for example "Filename,
        // Size, Write, Path" becomes "Filename,Size,Write,Path", so spaces after the commas in the
        // statement must not survive into the names.
        EXPECT_EQ(parsed.columnNames.join(u','), QString::fromUtf8(c.columns));
    }
}

TEST(StatementParserTest, ReadsTheConditionsOfAQuery)
{
    const ParsedStatement parsed = StatementParser::parse(QStringLiteral(
        "SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"/home/ann\"') WHERE "
        "CONTAINS('\"a b\" AND (\"c*\" OR \"d\") AND NOT \"e\"') AND CONTAINS(Filename, '\"f\"') "
        "AND NOT CONTAINS('\"g\"') AND Size > 10 AND write <= '2024-05-01 10:00:00' "
        "AND (Filename LIKE '%.jpg' OR Filename LIKE '%.png')"));
    using Kind = TextCondition::Kind;
    // Once the WHERE clause holds more than a single phrase, plainPhrase is false and phrase stays
    // empty; the query then lives only in text and files.
    EXPECT_FALSE(parsed.plainPhrase);
    EXPECT_EQ(parsed.phrase, QString());
    // The three top-level CONTAINS calls form an All node of three parts: the first call's own All
    // tree, the Filename-only one, and the NOT CONTAINS as a Not node.
    ASSERT_EQ(parsed.text.kind, Kind::All);
    ASSERT_EQ(parsed.text.parts.size(), 3u);
    const TextCondition& first = parsed.text.parts[0];
    ASSERT_EQ(first.kind, Kind::All);
    ASSERT_EQ(first.parts.size(), 3u);
    EXPECT_EQ(first.parts[0].words, QStringLiteral("a b"));
    ASSERT_EQ(first.parts[1].kind, Kind::Any);
    // "c*" becomes a Prefix node whose words no longer carry the star.
    EXPECT_EQ(first.parts[1].parts[0].kind, Kind::Prefix);
    EXPECT_EQ(first.parts[1].parts[0].words, QStringLiteral("c"));
    EXPECT_EQ(first.parts[2].kind, Kind::Not);
    EXPECT_TRUE(parsed.text.parts[1].nameOnly);
    EXPECT_EQ(parsed.text.parts[2].kind, Kind::Not);
    // Size, Write and the parenthesised LIKE pair become three file conditions in statement order;
    // the OR group is one condition of field Any that holds its two alternatives.
    ASSERT_EQ(parsed.files.size(), 3u);
    EXPECT_EQ(parsed.files[0].field, FileCondition::Field::Size);
    EXPECT_EQ(parsed.files[0].compare, FileCondition::Compare::Greater);
    EXPECT_EQ(parsed.files[0].number, 10);
    EXPECT_EQ(parsed.files[1].field, FileCondition::Field::Write);
    EXPECT_EQ(parsed.files[1].compare, FileCondition::Compare::LessOrEqual);
    EXPECT_EQ(parsed.files[2].field, FileCondition::Field::Any);
    EXPECT_EQ(parsed.files[2].anyOf.size(), 2u);
    EXPECT_EQ(parsed.files[2].anyOf[1].text, QStringLiteral("%.png"));
    // A star after no word is part of the phrase.
    for (const char* phrase : {"x *", "**", "a* "}) {
        // Each of these stays a plain phrase with its star kept as written, unlike "c*" above.
        const ParsedStatement plain = StatementParser::parse(
            QStringLiteral(
                "SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"/\"') WHERE CONTAINS('\"%1\"')")
                .arg(QLatin1String(phrase)));
        EXPECT_TRUE(plain.plainPhrase) << phrase;
        EXPECT_EQ(plain.phrase, QLatin1String(phrase));
    }
}

// A statement the parser must refuse, paired with a fragment its error message must contain.
struct Rejected
{
    const char* statement;
    const char* messagePart;
};

TEST(StatementParserTest, RejectsOtherStatementsNamingTheFault)
{
    // The shared scope text lets each bad case differ from a valid statement only where its fault
    // lies; base by itself has no WHERE clause.
    const char* scope = " FROM SCOPE('DEEP TRAVERSAL OF \"\\\"') ";
    const std::string base = std::string("SELECT Path") + scope;
    // "SELECTPath" shows that the keyword needs a separator after it. A trailing comma in the
    // column list makes the parser read FROM as a column name.
    const std::string cases[][2] = {
        {"", "expected SELECT"},
        {"DELETE FROM files", "expected SELECT"},
        {"SELECTPath" + std::string(scope) + "WHERE CONTAINS('\"x\"')", "expected SELECT"},
        {"SELECT Title" + std::string(scope) + "WHERE CONTAINS('\"x\"')",
         "unknown column \"Title\""},
        {"SELECT Path," + std::string(scope) + "WHERE CONTAINS('\"x\"')",
         "unknown column \"FROM\""},
        {"SELECT Path FROM files WHERE CONTAINS('\"x\"')", "expected SCOPE"},
        {"SELECT Path FROM SCOPE('WIDE TRAVERSAL OF \"/\"') WHERE CONTAINS('\"x\"')",
         "expected DEEP or SHALLOW"},
        {"SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"docs\"') WHERE CONTAINS('\"x\"')",
         "not an absolute path"},
        {"SELECT Path FROM SCOPE('DEEP TRAVERSAL OF \"\"') WHERE CONTAINS('\"x\"')",
         "folder is empty"},
        {base, "expected WHERE"},
        {base + "WHERE FREETEXT('\"x\"')", "expected CONTAINS"},
        {base + "WHERE CONTAINS('x')", "expected a double-quoted string"},
        // A single quote in the search text ends the argument early.
        {base + "WHERE CONTAINS('\"don't\"')", "expected ')'"},
        // A double quote in the search text ends the phrase early.
        {base + "WHERE CONTAINS('\"say \"hi\"\"')", "unexpected text after the CONTAINS phrase"},
        {base + "WHERE CONTAINS('\"x\"", "CONTAINS argument is not closed"},
        {base + "WHERE CONTAINS('\"x')", "CONTAINS phrase is not closed"},
        {base + "WHERE CONTAINS('\"x\"') ORDER BY Path", "unexpected text after CONTAINS(...)"},
        {base + "WHERE CONTAINS('\"x\" AND')", "expected a double-quoted string"},
        {base + "WHERE CONTAINS('NOT \"x\"')", "expected a double-quoted string"},
        {base + "WHERE CONTAINS('(\"x\" OR \"y\"')", "to close the parenthesis"},
        {base + "WHERE CONTAINS(Title, '\"x\"')", "\"Title\" is neither"},
        {base + "WHERE CONTAINS('\"x\"') AND Size > big", "expected a whole number"},
        {base + "WHERE CONTAINS('\"x\"') AND Size ~ 3", "expected <, <=, >, >= or ="},
        {base + "WHERE CONTAINS('\"x\"') AND Write > '2024-13-01'", "is not a date"},
        {base + "WHERE CONTAINS('\"x\"') AND NOT Size > 3", "expected CONTAINS after AND NOT"},
        {base + "WHERE CONTAINS('\"x\"') AND Color = 3", "expected CONTAINS or a condition"},
        {base + "WHERE CONTAINS('\"x\"') AND Filename = 'x'", "expected LIKE"},
        {base + "WHERE CONTAINS('\"x\"') AND (Size > 1 OR Size < 0", "to close the parenthesis"},
        {base + "WHERE CONTAINS('\"x\"') AND Size > 1 LIMIT 3",
         "unexpected text after the conditions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        // parse must throw, and returning normally is a failure; the caught StatementError passes
        // only if its what() text contains the expected fragment.
        try {
            StatementParser::parse(QString::fromStdString(c[0]));
            ADD_FAILURE() << "accepted";
        } catch (const StatementError& error) {
            EXPECT_NE(std::string(error.what()).find(c[1]), std::string::npos) << error.what();
        }
    }
}

} // namespace
