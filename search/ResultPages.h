#pragma once

#include "search/PageTemplate.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

class ResultsTable;
struct SearchState;

// What a results page says besides its hits.
struct PageNotes
{
    // A search text that cannot be read: shown instead of hits.
    QString problem;
    // Files holding every word of a plain text without holding it as a
    // phrase: offered as a link to the all-words page.
    qint64 moreWithAllWords = 0;
};

// The results page and the error page, filled from their templates.
// Values go into the HTML escaped and into links percent-encoded.
class ResultPages
{
public:
    // Encodes a web address the way the browser is handed one.
    using AddressEncoder = std::function<QString(const QString& address)>;

    // runToken goes into every link that opens a hit; locale writes the dates.
    ResultPages(AddressEncoder encodeWebAddress, QString runToken,
                QLocale locale = QLocale::system());

    // The page for a query already run: found tells whether it had hits,
    // table holds them in the requested order.
    QString PP(const SearchState& state, bool found, const ResultsTable& table,
               const PageNotes& notes = {}) const;
    QString PPError(const SearchState& state) const;
    // The syntax of the search text with examples, linked from every results page.
    QString tips(const SearchState& state) const;
    static constexpr char kTipsPath[] = "/search-tips";

    // The blocks of the results page.
    QString PPSub(const SearchState& state, const ResultsTable& table) const;
    QString PPSorting(const SearchState& state) const;
    QString PPPages(const SearchState& state, qint64 count) const;

    // The user's short date and, unless it is midnight, long time.
    QString dateText(double days) const;
    static qint64 effectivePagesPer(int pagesPer) { return pagesPer < 1 ? 15 : pagesPer; }
    const QString& runToken() const { return m_runToken; }

private:
    static constexpr size_t kKeptDates = 4096;
    QString writtenDate(double days) const;
    QString linkToSite(const SearchState& state) const;
    // The first page of the files holding all the words of the search text.
    QString allWordsLink(const SearchState& state, const QString& label) const;

    AddressEncoder m_encodeWebAddress;
    QString m_runToken;
    QLocale m_locale;
    QString m_timeFormat;
    // Writing a date is the dearest part of a hit's lines: each is written
    // once, for the pages shown again and paged through.
    struct KeptDates
    {
        std::mutex mutex;
        std::unordered_map<double, QString> texts;
    };
    std::shared_ptr<KeptDates> m_keptDates = std::make_shared<KeptDates>();
    PageTemplate m_pp;
    PageTemplate m_ppError;
    PageTemplate m_ppSub;
    PageTemplate m_ppExcerpt;
    PageTemplate m_ppPages;
    PageTemplate m_ppSorting;
    PageTemplate m_tips;
};
