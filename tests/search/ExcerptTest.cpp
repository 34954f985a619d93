/*
 * Checks Excerpt::html(), which returns the text HTML-escaped with each occurrence of a search
 * term in bold, or an empty string when no term occurs. Matching folds case, including ß against
 * SS, and finds terms inside unspaced Chinese text. Long texts are cut between words to a window
 * around the place where the terms best stand together.
 */
#include "search/Excerpt.h"

#include <gtest/gtest.h>

namespace {

std::string filler(const char* word, int count)
{
    // Builds count numbered words, e.g. filler("a", 2) gives "a0 a1 ", so long texts hold no
    // accidental matches.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + std::to_string(i) + ' ';
    return text;
}

TEST(ExcerptTest, MarksEveryTermEscapesTheRest)
{
    struct Case
    {
        const char* text;
        std::vector<ExcerptTerm> terms;
        const char* html;
    };
    // A term whose second field is true also marks words that begin with it, so repo marks
    // repository while reply and r stay plain.
    const Case cases[] = {
        {"The quick <brown> fox & friends",
         {{QStringLiteral("brown fox")}},
         "The quick &lt;<b>brown</b>&gt; <b>fox</b> &amp; friends"},
        {"Die STRASSE ist lang", {{QStringLiteral("straße")}}, "Die <b>STRASSE</b> ist lang"},
        {"我们在北京大学学习", {{QStringLiteral("北京")}}, "我们在<b>北京</b>大学学习"},
        // A phrase's words are marked only where they stand as the phrase.
        {"fox runs, brown fox",
         {{QStringLiteral("brown fox")}},
         "fox runs, <b>brown</b> <b>fox</b>"},
        {"alpha beta gamma alpha",
         {{QStringLiteral("gamma")}, {QStringLiteral("alpha")}},
         "<b>alpha</b> beta <b>gamma</b> <b>alpha</b>"},
        {"repository repo reply r",
         {{QStringLiteral("repo"), true}},
         "<b>repository</b> <b>repo</b> reply r"},
        {"<script>alert(1)</script> needle",
         {{QStringLiteral("needle")}},
         "&lt;script&gt;alert(1)&lt;/script&gt; <b>needle</b>"},
        // Found by its name only: no excerpt.
        {"unrelated words", {{QStringLiteral("brown fox")}}, ""},
        {"some words", {}, ""},
        {"", {{QStringLiteral("word")}}, ""},
    };
    // SCOPED_TRACE tags each failure with the text of its case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Excerpt::html(c.text, c.terms).toStdString(), c.html);
    }
}

TEST(ExcerptTest, CutBetweenWordsAroundTheBestPlace)
{
    // One term: around its first occurrence, cut between words.
    const std::string single = filler("filler", 200) + "needle " + filler("after", 200);
    // About 200 words on each side exceed the width, so both ends are cut and marked with an
    // ellipsis.
    const QString one = Excerpt::html(single, {{QStringLiteral("needle")}});
    EXPECT_TRUE(one.startsWith(QStringLiteral("… filler"))) << one.toStdString();
    EXPECT_TRUE(one.endsWith(QStringLiteral(" …"))) << one.toStdString();
    EXPECT_TRUE(one.contains(QStringLiteral("<b>needle</b>")));
    // The 20 characters over kWidth leave room for the ellipses and the bold tags.
    EXPECT_LE(one.size(), Excerpt::kWidth + 20);

    // Two terms alone early, together later: the place where they stand together.
    const std::string together = "apple " + filler("a", 300) + "pear " + filler("b", 300) +
                                 "apple and pear together " + filler("c", 300);
    // Apple and pear each occur alone hundreds of words apart, then side by side, and the
    // side-by-side place must win.
    const QString both =
        Excerpt::html(together, {{QStringLiteral("pear")}, {QStringLiteral("apple")}});
    EXPECT_TRUE(both.contains(QStringLiteral("<b>apple</b> and <b>pear</b> together")))
        << both.toStdString();

    // Never together: the first occurrence of the first term, not the first match.
    const std::string apart = "pear " + filler("a", 300) + "apple " + filler("b", 300);
    // Pear comes first in the text but apple first among the terms, so the window centres on apple
    // and pear falls outside it.
    const QString first =
        Excerpt::html(apart, {{QStringLiteral("apple")}, {QStringLiteral("pear")}});
    EXPECT_TRUE(first.contains(QStringLiteral("<b>apple</b>"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("<b>pear</b>"))) << first.toStdString();
}

} // namespace
