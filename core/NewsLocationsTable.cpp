/*
 * Holds a fixed table of news languages and feed addresses and answers lookups over it: the rows
 * as stored, the languages sorted, the feed of one language and whether a language is written
 * right to left.
 */
#include "core/NewsLocationsTable.h"

#include <QStringList>

namespace NewsLocationsTable {
namespace {

// Headline feeds of one public international broadcaster's language services
// (RSS 2.0). Services that have closed point at the regional feed that took
// their audience over.
constexpr Row kRows[] = {
    {"Caribbean", "https://feeds.bbci.co.uk/news/world/latin_america/rss.xml"},
    {"Portuguese", "https://feeds.bbci.co.uk/portuguese/rss.xml"},
    {"Spanish", "https://feeds.bbci.co.uk/mundo/rss.xml"},
    {"Albanian", "https://feeds.bbci.co.uk/news/world/europe/rss.xml"},
    {"Macedonian", "https://feeds.bbci.co.uk/news/world/europe/rss.xml"},
    {"Russian", "https://feeds.bbci.co.uk/russian/rss.xml"},
    {"Serbian", "https://feeds.bbci.co.uk/serbian/lat/rss.xml"},
    {"Turkish", "https://feeds.bbci.co.uk/turkce/rss.xml"},
    {"Ukrainian", "https://feeds.bbci.co.uk/ukrainian/rss.xml"},
    {"Arabic", "https://feeds.bbci.co.uk/arabic/rss.xml"},
    {"French", "https://feeds.bbci.co.uk/afrique/rss.xml"},
    {"Hausa", "https://feeds.bbci.co.uk/hausa/rss.xml"},
    {"Portuguese Africa", "https://feeds.bbci.co.uk/portuguese/rss.xml"},
    {"Pashto", "https://feeds.bbci.co.uk/pashto/rss.xml"},
    {"Persian", "https://feeds.bbci.co.uk/persian/rss.xml"},
    {"Azeri", "https://feeds.bbci.co.uk/azeri/rss.xml"},
    {"Kyrgyz", "https://feeds.bbci.co.uk/kyrgyz/rss.xml"},
    {"Uzbek", "https://feeds.bbci.co.uk/uzbek/rss.xml"},
    {"Hindi", "https://feeds.bbci.co.uk/hindi/rss.xml"},
    {"Nepali", "https://feeds.bbci.co.uk/nepali/rss.xml"},
    {"Sinhala", "https://feeds.bbci.co.uk/sinhala/rss.xml"},
    {"Burmese", "https://feeds.bbci.co.uk/burmese/rss.xml"},
    {"Chinese", "https://feeds.bbci.co.uk/zhongwen/simp/rss.xml"},
    {"Indonesian", "https://feeds.bbci.co.uk/indonesia/rss.xml"},
    {"Vietnamese", "https://feeds.bbci.co.uk/vietnamese/rss.xml"},
    {"World", "https://feeds.bbci.co.uk/news/world/rss.xml"},
};

} // namespace

std::span<const Row> storedRows()
{
    // The span views the static array, so it stays valid for the whole run.
    return kRows;
}

// A new list is built and sorted on each call.
QStringList languagesSorted()
{
    QStringList languages;
    for (const Row& row : kRows)
        languages << QString::fromLatin1(row.language);
    // QStringList::sort is case-sensitive by default, and a name that is a prefix of another sorts
    // first, so Portuguese comes before Portuguese Africa.
    languages.sort();
    return languages;
}

std::optional<QString> locationOf(const QString& language)
{
    std::optional<QString> found;
    for (const Row& row : kRows) {
        // The comparison is exact and case-sensitive. There is no early return, so the last equal
        // row wins, and no match leaves found empty.
        if (QString::fromLatin1(row.language) == language)
            found = QString::fromLatin1(row.location);
    }
    return found;
}

bool isRightToLeft(const QString& language)
{
    // Matching is exact and case-sensitive, so arabic in lower case is not right to left.
    for (const char* written : {"Arabic", "Persian", "Pashto", "Urdu"}) {
        if (language == QLatin1String(written))
            return true;
    }
    return false;
}

} // namespace NewsLocationsTable
