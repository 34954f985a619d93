#include "indexer/WordTokenizer.h"

#include <gtest/gtest.h>

namespace {

// The tokens of a text, each colocated one marked with a leading "+".
std::vector<std::string> tokensOf(std::string_view text,
                                  WordTokenizer::Purpose purpose = WordTokenizer::Purpose::Document)
{
    std::vector<std::string> tokens;
    WordTokenizer::tokenize(text, purpose, [&](const WordTokenizer::Token& token) {
        tokens.push_back((token.colocated ? "+" : "") + std::string(token.text));
        return 0;
    });
    return tokens;
}

using Tokens = std::vector<std::string>;

TEST(WordTokenizerTest, CutsAndFoldsWordsOfEveryScript)
{
    const std::pair<const char*, Tokens> cases[] = {
        {"Hello, World-42 x_y", {"hello", "world", "42", "x", "y"}},
        // Full case folding and compatibility forms; accents go from Latin and
        // Greek letters, decomposed or not; Cyrillic й and ё stay letters.
        {"Straße STRASSE ẞ ﬁle ＡＢＣ", {"strasse", "strasse", "ss", "file", "abc"}},
        {"Crème e\xcc\x81t\xc3\xa9 Ἀθήνα ΑΘΗΝΑ", {"creme", "ete", "αθηνα", "αθηνα"}},
        {"йогурт ёлка İstanbul", {"йогурт", "ёлка", "istanbul"}},
        // Pairs of characters; the last one again at the place of the last pair.
        {"北京大学", {"北京", "京大", "大学", "+学"}},
        {"中", {"中"}},
        {"会議資料2024年", {"会議", "議資", "資料", "+料", "2024", "年"}},
        // The prolonged sound mark belongs to katakana; a voicing mark,
        // decomposed, composes with its kana.
        {"コーヒー か\xe3\x82\x99", {"コー", "ーヒ", "ヒー", "+ー", "が"}},
        // Thai marks stay with their letter.
        {"ที่ไทย", {"ที่ไ", "ไท", "ทย", "+ย"}},
        {"iPhone用", {"iphone", "用"}},
        // Invalid UTF-8 separates words.
        {"ab\xff"
         "cd\xc3",
         {"ab", "cd"}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(tokensOf(text), expected);
    }
    // A query has no place for the extra last character: a phrase of a run
    // found inside a longer run must match its pairs alone.
    EXPECT_EQ(tokensOf("北京大学", WordTokenizer::Purpose::Query),
              (Tokens{"北京", "京大", "大学"}));
}

// Excerpts mark words by these places: plain ASCII words and words of other
// characters beside them must say the bytes they come from alike.
TEST(WordTokenizerTest, TokensSayWhereInTheTextTheyStand)
{
    struct Place
    {
        std::string token;
        int start;
        int end;
        bool operator==(const Place&) const = default;
    };
    const std::pair<const char*, std::vector<Place>> cases[] = {
        {"Hello, World-42 x_y",
         {{"hello", 0, 5}, {"world", 7, 12}, {"42", 13, 15}, {"x", 16, 17}, {"y", 18, 19}}},
        {"abc北京 Crème ABC",
         {{"abc", 0, 3}, {"北京", 3, 9}, {"+京", 6, 9}, {"creme", 10, 16}, {"abc", 17, 20}}},
        {"  \xc3\xa9t\xc3\xa9 End\xff", {{"ete", 2, 7}, {"end", 8, 11}}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        std::vector<Place> places;
        WordTokenizer::tokenize(
            text, WordTokenizer::Purpose::Document, [&](const WordTokenizer::Token& token) {
                places.push_back({(token.colocated ? "+" : "") + std::string(token.text),
                                  token.start, token.end});
                return 0;
            });
        EXPECT_EQ(places, expected);
    }
}

TEST(WordTokenizerTest, WordListsStandForTheirWordsAndNothingElseIsOne)
{
    const std::string list = WordTokenizer::wordList({"long", "b", "北京"}, 4);
    EXPECT_TRUE(WordTokenizer::isWordList(list));
    // The shortest word first and for the rest of the count.
    EXPECT_EQ(tokensOf(list), (Tokens{"b", "+long", "+北京", "b", "b", "b"}));
    // A query is never a list.
    EXPECT_EQ(tokensOf(list, WordTokenizer::Purpose::Query), (Tokens{"4", "long", "b", "北京"}));
    // Damaged lists, a count larger than any file can have, a word no text
    // gives (with a zero byte, which the index takes for damage) are text.
    using namespace std::string_view_literals;
    // "\377" is the mark: an octal escape ends after three digits.
    for (const std::string_view text : {"\37799999999999\377a"sv, "\3772\377\377a"sv,
                                        "\3770\377a"sv, "\3773"sv, "\3772\377a\0b"sv}) {
        EXPECT_FALSE(WordTokenizer::isWordList(text));
        EXPECT_LE(tokensOf(text).size(), 3u);
    }
}

TEST(WordTokenizerTest, LoneUnspacedCharacter)
{
    EXPECT_TRUE(WordTokenizer::isLoneUnspacedCharacter("中"));
    EXPECT_TRUE(WordTokenizer::isLoneUnspacedCharacter(" 学。"));
    EXPECT_TRUE(WordTokenizer::isLoneUnspacedCharacter("น้"));
    EXPECT_FALSE(WordTokenizer::isLoneUnspacedCharacter("北京"));
    EXPECT_FALSE(WordTokenizer::isLoneUnspacedCharacter("a"));
    EXPECT_FALSE(WordTokenizer::isLoneUnspacedCharacter("中 国"));
}

} // namespace
