#pragma once

#include <QString>

// The search a results page is made for, as the request handler took it.
struct SearchState
{
    QString SearchQuery;
    QString SearchSort;
    // Offset of the page: zero-based index of its first hit.
    int SearchPage = 0;
    // "?q=..&s=..&p=.." with q and s percent-encoded: the current page's query.
    QString SearchParams;
    // Hits per page; below 1 counts as 15.
    int PagesPer = 15;
    // "all": the files holding every word of the text, in any order; empty:
    // the text as typed (a phrase, or a query).
    QString SearchMode;

    // The mode, when one is set, as the last parameter ("&m=all").
    static QString paramsFor(const QString& query, const QString& sort, int page,
                             const QString& mode = QString());
    QString modeParameter() const;
};
