#pragma once

#include "indexer/StatementProvider.h"

#include <QString>
#include <QStringList>

#include <vector>

// One thing the text looks for in a file's text: a phrase of one or more
// words, or (prefix) words whose last one may go on.
struct SearchTerm
{
    QString words;
    bool prefix = false;
    bool operator==(const SearchTerm&) const = default;
};

// What the search box's text asks for. Text without any operator is one
// phrase, as it always was; text with one is a query:
//   "several words"       a phrase; other words must all occur
//   -word, -"a phrase"    must not occur (after a blank or at the start)
//   a OR b                either (OR in capitals, between two terms)
//   repo*                 a word starting so (two letters at least before the star)
//   name:x  ext:pdf  type:picture  in:~/Documents  after:2024-05-01
//   before:2024-06-01  size>10M  size<200k
struct SearchText
{
    // The statement for the desktop search's provider.
    QString statement;
    bool isQuery = false;
    // What the file's text is looked for by, best shown in excerpts.
    std::vector<SearchTerm> terms;
};

namespace SearchSyntax {

// home stands for "~" in in:. Throws QuerySyntaxError.
SearchText read(const QString& text, const QString& home);
// The statement of text as one phrase, quotes doubled.
QString phraseStatement(const QString& text);
// The statement finding the files that hold every word of text, in any
// order, in the name or the text; empty when text has no word.
QString allWordsStatement(const QString& text);
// Whether text holds an operator, and so is a query rather than a phrase.
bool isQuery(const QString& text);
// The words of text, cut at everything that is no letter, digit or mark.
QStringList wordsOf(const QString& text);

} // namespace SearchSyntax
