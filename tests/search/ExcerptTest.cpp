#include "search/Excerpt.h"

#include <gtest/gtest.h>

namespace {

TEST(ExcerptTest, BoldWordsEscapedTextCutBetweenWords)
{
    const std::pair<const char*, const char*> cases[] = {
        {"The quick <brown> fox & friends",
         "The quick &lt;<b>brown</b>&gt; <b>fox</b> &amp; friends"},
        {"Die STRASSE ist lang", "Die <b>STRASSE</b> ist lang"},
        {"我们在北京大学学习", "我们在<b>北京</b>大学学习"},
    };
    const QString phrases[] = {QStringLiteral("brown fox"), QStringLiteral("straße"),
                               QStringLiteral("北京")};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(Excerpt::html(cases[i].first, phrases[i]), QString::fromUtf8(cases[i].second));
    }
    // Not in the text (found by its name only): no excerpt.
    EXPECT_TRUE(Excerpt::html("unrelated words", QStringLiteral("brown fox")).isEmpty());
    // A long text is cut around the match, between words.
    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "filler" + std::to_string(i) + ' ';
    longText += "needle ";
    for (int i = 0; i < 200; ++i)
        longText += "after" + std::to_string(i) + ' ';
    const QString excerpt = Excerpt::html(longText, QStringLiteral("needle"));
    EXPECT_TRUE(excerpt.startsWith(QStringLiteral("… filler"))) << excerpt.toStdString();
    EXPECT_TRUE(excerpt.endsWith(QStringLiteral(" …"))) << excerpt.toStdString();
    EXPECT_TRUE(excerpt.contains(QStringLiteral("<b>needle</b>")));
    EXPECT_LE(excerpt.size(), Excerpt::kWidth + 20);
}

} // namespace
