/*
 * Builds the HTML of the results, error and tips pages from page templates, filling each template
 * through a callback that answers one tag at a time. PP fills the main template and pulls in
 * PPSorting, PPPages and PPSub for its blocks. PPSub writes one numbered heading, size, date and
 * path per hit of the current page, with an optional excerpt. Every link back to the results page
 * is built from the search state's query, sort, hit offset and mode. Dates are written in the
 * given locale and kept in a mutex-guarded map, so each value is formatted once.
 */
#include "search/ResultPages.h"

#include "core/DateTimeValue.h"
#include "search/ResultsTable.h"
#include "search/SearchState.h"
#include "search/WebText.h"

#include <QStringBuilder>

#include <array>
#include <cmath>

using WebText::encodeLinkValue;
using WebText::htmlEscape;

namespace {

// The locale's long time format without its time-zone name, which the file
// dates of the index do not carry.
QString timeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        // The quote is toggled before the check and is itself kept, so a 't' inside quoted literal
        // text passes through unchanged; every unquoted 't' is dropped. Example: "h:mm:ss AP t"
        // becomes "h:mm:ss AP " and then, trimmed, "h:mm:ss AP".
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.trimmed();
}

QString number(qint64 value)
{
    return QString::number(value);
}

QString modeParameterOf(const QString& mode)
{
    // An empty mode adds nothing, so plain-text links carry no m parameter; "all" gives "&m=all".
    return mode.isEmpty() ? QString() : QLatin1String("&m=") + encodeLinkValue(mode);
}

} // namespace

QString SearchState::paramsFor(const QString& query, const QString& sort, int page,
                               const QString& mode)
{
    // The page value is a hit offset, not a page number. Example: sort "date", offset 30, no mode
    // gives "?q=<encoded query>&s=date&p=30".
    return QLatin1String("?q=") + encodeLinkValue(query) + QLatin1String("&s=") +
           encodeLinkValue(sort) + QLatin1String("&p=") + QString::number(page) +
           modeParameterOf(mode);
}

QString SearchState::modeParameter() const
{
    return modeParameterOf(SearchMode);
}

// m_timeFormat reads m_locale, which works only because m_locale is declared before it in the
// class.
ResultPages::ResultPages(AddressEncoder encodeWebAddress, QString runToken, QLocale locale)
    : m_encodeWebAddress(std::move(encodeWebAddress)), m_runToken(std::move(runToken)),
      m_locale(locale), m_timeFormat(timeFormatWithoutZone(m_locale)),
      m_pp(PageTemplate::fromResource(QStringLiteral("PP"))),
      m_ppError(PageTemplate::fromResource(QStringLiteral("PPError"))),
      m_ppSub(PageTemplate::fromResource(QStringLiteral("PPSub"))),
      m_ppExcerpt(PageTemplate::fromResource(QStringLiteral("PPExcerpt"))),
      m_ppPages(PageTemplate::fromResource(QStringLiteral("PPPages"))),
      m_ppSorting(PageTemplate::fromResource(QStringLiteral("PPSorting"))),
      m_tips(PageTemplate::fromResource(QStringLiteral("Tips")))
{}

QString ResultPages::linkToSite(const SearchState& state) const
{
    return htmlEscape(m_encodeWebAddress(WebText::vendorSearchAddress(state.SearchQuery)));
}

QString ResultPages::allWordsLink(const SearchState& state, const QString& label) const
{
    // Always offset 0 with relevancy sort, whatever the current page and sort, because the
    // all-words hits are a different list.
    return QLatin1String("<a href=\"") + QLatin1String(WebText::kResultsPrefix) +
           QLatin1String("?s=relevancy&p=0&q=") + encodeLinkValue(state.SearchQuery) +
           QLatin1String("&m=all\">") + label + QLatin1String("</a>");
}

QString ResultPages::PP(const SearchState& state, bool found, const ResultsTable& table,
                        const PageNotes& notes) const
{
    const QString& problem = notes.problem;
    const qint64 count = table.count();
    const qint64 offset = state.SearchPage;
    const qint64 perPage = effectivePagesPer(state.PagesPer);
    // A tag that none of the branches names gets an empty string, so an unknown placeholder
    // vanishes from the page.
    return m_pp.content([&](const QString& tag) -> QString {
        if (tag == QLatin1String("sf"))
            return htmlEscape(state.SearchQuery);
        if (tag == QLatin1String("linktosite"))
            return linkToSite(state);
        if (tag == QLatin1String("request"))
            return htmlEscape(state.SearchQuery);
        if (tag == QLatin1String("sorting"))
            return PPSorting(state);
        if (tag == QLatin1String("pages"))
            return PPPages(state, count);
        if (!found) {
            if (tag == QLatin1String("from") || tag == QLatin1String("fromto"))
                return QStringLiteral(" 0 ");
            // A problem with the search text wins over the all-words offer.
            if (tag == QLatin1String("body") && !problem.isEmpty())
                return QLatin1String(
                           "<h3>The search text cannot be read</h3>\r\n<p class=\"problem\">") +
                       htmlEscape(problem) + QLatin1String("</p>\r\n<p>The <a href=\"") +
                       QLatin1String(kTipsPath) +
                       QLatin1String("\">Search tips</a> show what a search text may hold.</p>");
            // Only a positive count adds the offer; zero or less leaves the plain "No Results".
            if (tag == QLatin1String("body") && notes.moreWithAllWords > 0)
                return QLatin1String("<h3>No Results</h3>\r\n<div class=\"all-words\">No file "
                                     "holds the exact phrase. ") +
                       number(notes.moreWithAllWords) +
                       QLatin1String(" files hold all the words: ") +
                       allWordsLink(state, QLatin1String("<i>") + htmlEscape(state.SearchQuery) +
                                               QLatin1String("</i>")) +
                       QLatin1String("</div>");
            if (tag == QLatin1String("body"))
                return QStringLiteral("<h3>No Results</h3>");
            return QString();
        }
        if (tag == QLatin1String("from"))
            return number(count);
        // The end is clamped to the count. Example: count 40, offset 30, 15 per page gives "30 -
        // 40"; offset 0 gives "0 - 15".
        if (tag == QLatin1String("fromto"))
            return number(offset) + QLatin1String(" - ") +
                   number(count < offset + perPage ? count : offset + perPage);
        if (tag == QLatin1String("body") && notes.moreWithAllWords > 0)
            return PPSub(state, table) + QLatin1String("<div class=\"all-words\">") +
                   allWordsLink(state, QLatin1String("Also ") + number(notes.moreWithAllWords) +
                                           QLatin1String(" more files with all the words")) +
                   QLatin1String("</div>");
        if (tag == QLatin1String("body"))
            return PPSub(state, table);
        return QString();
    });
}

QString ResultPages::PPError(const SearchState& state) const
{
    return m_ppError.content([&](const QString& tag) -> QString {
        if (tag == QLatin1String("linktosite"))
            return linkToSite(state);
        if (tag == QLatin1String("request"))
            return htmlEscape(state.SearchQuery);
        return QString();
    });
}

QString ResultPages::tips(const SearchState& state) const
{
    return m_tips.content([&](const QString& tag) -> QString {
        if (tag == QLatin1String("linktosite"))
            return linkToSite(state);
        return QString();
    });
}

QString ResultPages::PPSub(const SearchState& state, const ResultsTable& table) const
{
    QString lines;
    const qint64 count = table.count();
    const qint64 offset = state.SearchPage;
    const qint64 perPage = effectivePagesPer(state.PagesPer);
    const QString pageLink = QLatin1String(WebText::kResultsPrefix) + state.SearchParams;
    const QString linkEnd = QLatin1String("&token=") + encodeLinkValue(m_runToken);
    // An offset outside 0 to count yields no rows at all, so the table is never asked for a page
    // past its end.
    const std::vector<ResultRow> rows =
        offset >= 0 && offset < count ? table.pageRows(offset, perPage) : std::vector<ResultRow>();
    // The excerpts of the hits shown, not of every hit.
    const std::vector<QString> excerpts = table.excerpts(rows);
    // i starts at the offset and is raised before use, so numbering runs on across pages: offset
    // 15 numbers its first hit 16.
    qint64 i = offset;
    for (size_t r = 0; r < rows.size(); ++r) {
        const ResultRow& row = rows[r];
        ++i;
        // The path's own bytes go into the link, so that a name that is no
        // UTF-8 comes back as the very file.
        const QString encodedPath = encodeLinkValue(row.pathBytes(), true);
        // The link repeats the current SearchParams, so opening a file answers with the same page
        // again. The token at its end is what the request handler checks before opening.
        const QString link = pageLink % QLatin1String("&run=") % encodedPath % linkEnd;
        lines += QLatin1String("<h4>") % number(i) % QLatin1String(".&nbsp;<a href=\"") % link %
                 QLatin1String("\">") % htmlEscape(row.FILENAME) % QLatin1String("</a> - ") %
                 (row.SIZE ? number(*row.SIZE) : QString()) %
                 QLatin1String(" bytes<a class=\"folder\" href=\"") % pageLink %
                 QLatin1String("&folder=") % encodedPath % linkEnd %
                 QLatin1String("\" title=\"Open the folder holding this file\">folder</a>"
                               "</h4>\r\n<p>Changed - ") %
                 (row.DATE ? dateText(*row.DATE) : QString()) %
                 QLatin1String("<a class=\"red\" href=\"") % link % QLatin1String("\">") %
                 htmlEscape(row.PATH) % QLatin1String("</a></p>\r\n");
        // A file found by its name only has no passage to show.
        if (!excerpts[r].isEmpty())
            lines += m_ppExcerpt.content([&](const QString& tag) {
                // excerpts is taken from these same rows and indexed by r, so each passage stays
                // with its hit.
                return tag == QLatin1String("excerpt") ? excerpts[r] : QString();
            });
    }
    // Every tag of the sub-template receives the whole list of lines.
    return m_ppSub.content([&](const QString&) { return lines; });
}

QString ResultPages::PPSorting(const SearchState& state) const
{
    static const std::array<std::pair<const char*, const char*>, 5> kKeys{{
        {"relevancy", "relevancy"},
        {"filename", "name"},
        {"path", "path"},
        {"size", "size"},
        {"date", "change date"},
    }};
    QString block;
    bool known = false;
    // A sort key not in the table leaves the block empty: no sort links at all.
    for (const auto& [key, label] : kKeys)
        known = known || state.SearchSort == QLatin1String(key);
    // Example: sort "size" shows "size" as selected text and links for the other four keys. Each
    // link keeps the current offset and mode, and each entry ends with " / ".
    if (known) {
        const QString query = encodeLinkValue(state.SearchQuery);
        for (const auto& [key, label] : kKeys) {
            if (state.SearchSort == QLatin1String(key)) {
                block += QLatin1String("<span class=\"selected\">") + QLatin1String(label) +
                         QLatin1String("</span> / ");
            } else {
                block += QLatin1String("<a href=\"") + QLatin1String(WebText::kResultsPrefix) +
                         QLatin1String("?s=") + QLatin1String(key) + QLatin1String("&p=") +
                         number(state.SearchPage) + QLatin1String("&q=") + query +
                         state.modeParameter() + QLatin1String("\">") + QLatin1String(label) +
                         QLatin1String("</a> / ");
            }
        }
    }
    return m_ppSorting.content([&](const QString&) { return block; });
}

QString ResultPages::PPPages(const SearchState& state, qint64 count) const
{
    const qint64 p = state.SearchPage;
    const qint64 perPage = effectivePagesPer(state.PagesPer);
    const QString linkStart = QLatin1String(WebText::kResultsPrefix) + QLatin1String("?s=") +
                              encodeLinkValue(state.SearchSort) + QLatin1String("&p=");
    const QString query =
        QLatin1String("&q=") + encodeLinkValue(state.SearchQuery) + state.modeParameter();
    QString block = QStringLiteral("<div id=\"page-navigation\">Result page: ");
    const auto addLink = [&](qint64 offset, const QString& label) {
        block += QLatin1String("<a href=\"") % linkStart % number(offset) % query %
                 QLatin1String("\">") % label % QLatin1String("</a> ");
    };
    // The page index is kept as a double, and trunc rounds a negative window start toward zero
    // before it is clamped.
    const auto page = static_cast<double>(p) / static_cast<double>(perPage);

    // A window of about 30 page numbers around the page shown; the last page
    // is offered even when the count is a multiple of the page size.
    const qint64 lastPage = count / perPage;
    qint64 first = static_cast<qint64>(std::trunc(page - 14));
    if (first <= 0)
        first = 0;
    qint64 last = static_cast<qint64>(std::trunc(page + 14));
    // At the start the window is stretched to 30 numbers, then cut to lastPage.
    if (first == 0)
        last = 29;
    if (lastPage <= last)
        last = lastPage;
    // Near the end the window is pulled back to keep 30 numbers. Example: offset 975, 15 per page,
    // count 1000 gives page 65; the end is cut to 66 and the start moves from 51 to 37, showing 38
    // to 67.
    if (last == lastPage && lastPage != 0)
        first = lastPage - 29;
    if (first <= 0)
        first = 0;

    for (qint64 i = first; i <= last; ++i) {
        // The current page is found by exact offset: an offset that is not a multiple of perPage
        // marks no number as selected.
        if (i * perPage == p) {
            block += QLatin1String("<span class=\"selected\">") % number(i + 1) %
                     QLatin1String(" </span>");
            continue;
        }
        // Prev goes before the first number and Next after the last. Each appears only when that
        // number is not the current page, which skips it through the continue above. Prev also
        // needs an offset above 0.
        if (p > 0 && i == first)
            addLink(p - perPage, QStringLiteral("<b>Prev</b>"));
        addLink(i * perPage, number(i + 1));
        if (i == last)
            addLink(p + perPage, QStringLiteral("<b>Next</b>"));
    }
    block += QLatin1String("</div>");
    return m_ppPages.content([&](const QString&) { return block; });
}

QString ResultPages::dateText(double days) const
{
    // The shared pointer lets this const method change the map, and copies of ResultPages share
    // one map.
    KeptDates& kept = *m_keptDates;
    const std::lock_guard lock(kept.mutex);
    if (const auto text = kept.texts.find(days); text != kept.texts.end())
        return text->second;
    // When full, the whole map is emptied rather than losing one entry, which keeps its size at
    // most 4096; later dates refill it.
    if (kept.texts.size() >= kKeptDates)
        kept.texts.clear();
    // The key is the raw day value, so two times on one day are separate entries.
    return kept.texts[days] = writtenDate(days);
}

QString ResultPages::writtenDate(double days) const
{
    const QDateTime when = DateTimeValue::toQDateTime(days);
    // A value that cannot be converted gives an empty string, which dateText keeps like any other.
    if (!when.isValid())
        return QString();
    QString text = m_locale.toString(when.date(), QLocale::ShortFormat);
    // Exactly midnight shows the date alone; any other time appends the zone-less long time.
    if (when.time() != QTime(0, 0))
        text += QLatin1Char(' ') + m_locale.toString(when.time(), m_timeFormat);
    return text;
}
