#include "search/Excerpt.h"

#include "indexer/WordTokenizer.h"
#include "search/WebText.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Span
{
    int start = 0;
    int end = 0;
};

// A term as the index took its words; a lone character of an unspaced script
// is looked for as the start of a word.
struct Term
{
    std::vector<std::string> words;
    bool prefix = false; // the last word

    bool matches(std::string_view token, size_t index) const
    {
        const std::string& word = words[index];
        return prefix && index + 1 == words.size() ? token.substr(0, word.size()) == word
                                                   : token == word;
    }
};

std::vector<Term> termsOf(const std::vector<ExcerptTerm>& terms)
{
    std::vector<Term> taken;
    for (const ExcerptTerm& term : terms) {
        const std::string query = term.words.toStdString();
        Term words;
        WordTokenizer::tokenize(query, WordTokenizer::Purpose::Query,
                                [&](const WordTokenizer::Token& token) {
                                    words.words.emplace_back(token.text);
                                    return 0;
                                });
        if (words.words.empty())
            continue;
        words.prefix = term.prefix || WordTokenizer::isLoneUnspacedCharacter(query);
        taken.push_back(std::move(words));
    }
    return taken;
}

// Finds every place a term stands in a stream of tokens, keeping only as many
// places as the longest term has words, and only the tokens a term may match.
class TermMatcher
{
public:
    // found(term index, span of its words, each word's span) returns false to stop.
    using Found = std::function<bool(size_t, Span, const std::vector<Span>&)>;

    TermMatcher(const std::vector<Term>& terms, Found found)
        : m_terms(terms), m_found(std::move(found))
    {
        for (const Term& term : m_terms)
            m_longest = std::max(m_longest, term.words.size());
    }

    // False once found asked to stop (that stops the tokenizer).
    bool take(const WordTokenizer::Token& token)
    {
        if (!token.colocated) {
            if (!report())
                return false;
            m_places.emplace_back();
            if (m_places.size() > m_longest)
                m_places.pop_front();
        } else if (m_places.empty()) {
            return true;
        }
        if (mayMatch(token.text))
            m_places.back().push_back({std::string(token.text), {token.start, token.end}});
        return true;
    }
    // After the last token: the terms that end there.
    void finish() { report(); }

private:
    struct Placed
    {
        std::string text;
        Span span;
    };

    bool mayMatch(std::string_view token) const
    {
        for (const Term& term : m_terms)
            for (size_t i = 0; i < term.words.size(); ++i)
                if (term.matches(token, i))
                    return true;
        return false;
    }

    // The terms whose last word stands at the newest place.
    bool report()
    {
        for (size_t t = 0; t < m_terms.size(); ++t) {
            const Term& term = m_terms[t];
            if (m_places.size() < term.words.size())
                continue;
            const size_t first = m_places.size() - term.words.size();
            m_words.clear();
            for (size_t i = 0; i < term.words.size(); ++i) {
                const auto& place = m_places[first + i];
                const auto hit =
                    std::find_if(place.begin(), place.end(), [&](const Placed& placed) {
                        return term.matches(placed.text, i);
                    });
                if (hit == place.end())
                    break;
                m_words.push_back(hit->span);
            }
            if (m_words.size() < term.words.size())
                continue;
            Span span{m_words.front().start, 0};
            for (const Span& word : m_words)
                span.end = std::max(span.end, word.end);
            if (!m_found(t, span, m_words))
                return false;
        }
        return true;
    }

    const std::vector<Term>& m_terms;
    Found m_found;
    size_t m_longest = 0;
    std::deque<std::vector<Placed>> m_places;
    std::vector<Span> m_words;
};

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Steps back over count characters from at, not before 0.
size_t backBy(std::string_view text, size_t at, int count)
{
    while (at > 0 && count > 0) {
        --at;
        while (at > 0 && isContinuation(text[at]))
            --at;
        --count;
    }
    return at;
}

size_t forwardBy(std::string_view text, size_t at, int count)
{
    while (at < text.size() && count > 0) {
        ++at;
        while (at < text.size() && isContinuation(text[at]))
            ++at;
        --count;
    }
    return at;
}

int charactersIn(std::string_view text)
{
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// A cut moved to the nearest blank within a few characters, so that no word is
// cut in two; text without blanks (Chinese, say) is cut where it is.
size_t startBetweenWords(std::string_view text, size_t at, size_t limit)
{
    if (at == 0)
        return 0;
    for (size_t probe = at; probe < limit && probe < at + 40; ++probe)
        if (isBlank(text[probe - 1]))
            return probe;
    return at;
}

size_t endBetweenWords(std::string_view text, size_t at, size_t limit)
{
    if (at >= text.size())
        return text.size();
    for (size_t probe = at; probe > limit && probe + 40 > at; --probe)
        if (isBlank(text[probe]))
            return probe;
    return at;
}

// Escaped text with runs of blanks made one space.
QString escapedPiece(std::string_view piece)
{
    std::string flat;
    flat.reserve(piece.size());
    for (const char c : piece) {
        if (isBlank(c)) {
            if (flat.empty() || flat.back() != ' ')
                flat += ' ';
        } else {
            flat += c;
        }
    }
    return WebText::htmlEscape(QString::fromUtf8(flat.data(), static_cast<qsizetype>(flat.size())));
}

// Picks the place to show from the terms' occurrences as they come: the
// stretch where the most distinct terms stand within kCloseTogether
// characters, else the first occurrence of the first term found.
class PlaceChooser
{
public:
    static constexpr int kCloseTogether = Excerpt::kWidth / 2;

    PlaceChooser(std::string_view text, size_t termCount)
        : m_text(text), m_first(termCount), m_inWindow(termCount, 0)
    {}

    // False when nothing better can come: every term close together, or
    // the search has gone far enough past the first match.
    bool add(size_t term, Span span)
    {
        const auto end = static_cast<size_t>(span.end);
        if (end > m_countedTo) {
            m_characters += charactersIn(m_text.substr(m_countedTo, end - m_countedTo));
            m_countedTo = end;
        }
        if (!m_firstEnd)
            m_firstEnd = end;
        else if (end - *m_firstEnd > Excerpt::kSearchReach)
            return false;
        if (!m_first[term])
            m_first[term] = span;

        m_window.push_back({term, span, m_characters});
        if (m_inWindow[term]++ == 0)
            ++m_distinct;
        while (m_characters - m_window.front().endCharacter > kCloseTogether) {
            if (--m_inWindow[m_window.front().term] == 0)
                --m_distinct;
            m_window.pop_front();
        }
        if (m_distinct > m_bestCount) {
            m_bestCount = m_distinct;
            m_best = span;
            for (const Occurrence& occurrence : m_window) {
                m_best.start = std::min(m_best.start, occurrence.span.start);
                m_best.end = std::max(m_best.end, occurrence.span.end);
            }
        }
        return m_distinct < m_first.size();
    }

    std::optional<Span> best() const
    {
        if (m_bestCount >= 2)
            return m_best;
        for (const std::optional<Span>& first : m_first)
            if (first)
                return first;
        return std::nullopt;
    }

private:
    struct Occurrence
    {
        size_t term = 0;
        Span span;
        int endCharacter = 0;
    };

    std::string_view m_text;
    size_t m_countedTo = 0;
    int m_characters = 0;
    std::optional<size_t> m_firstEnd;
    std::vector<std::optional<Span>> m_first;
    std::deque<Occurrence> m_window;
    std::vector<int> m_inWindow;
    size_t m_distinct = 0;
    size_t m_bestCount = 0;
    Span m_best;
};

} // namespace

QString Excerpt::html(std::string_view text, const std::vector<ExcerptTerm>& terms)
{
    const std::vector<Term> wanted = termsOf(terms);
    if (wanted.empty())
        return {};

    PlaceChooser chooser(text, wanted.size());
    TermMatcher finder(wanted, [&](size_t term, Span span, const std::vector<Span>&) {
        return chooser.add(term, span);
    });
    const int stopped = WordTokenizer::tokenizePart(
        text, [&](const WordTokenizer::Token& token) { return finder.take(token) ? 0 : 1; });
    if (!stopped)
        finder.finish();
    const std::optional<Span> match = chooser.best();
    if (!match)
        return {};

    // The match in the middle of the width, as far as the text allows.
    const auto matchStart = static_cast<size_t>(match->start);
    const auto matchEnd = static_cast<size_t>(match->end);
    const int around =
        std::max(0, kWidth - charactersIn(text.substr(matchStart, matchEnd - matchStart)));
    size_t start = backBy(text, matchStart, around / 2);
    size_t end =
        forwardBy(text, matchEnd, around - charactersIn(text.substr(start, matchStart - start)));
    if (end == text.size())
        start = backBy(text, matchStart, around - charactersIn(text.substr(matchEnd)));
    start = startBetweenWords(text, start, matchStart);
    end = endBetweenWords(text, end, matchEnd);

    // Every term's words in bold, wherever they stand in the passage.
    const std::string_view passage = text.substr(start, end - start);
    std::vector<Span> bold;
    TermMatcher marker(wanted, [&](size_t, Span, const std::vector<Span>& words) {
        bold.insert(bold.end(), words.begin(), words.end());
        return true;
    });
    WordTokenizer::tokenizePart(passage, [&](const WordTokenizer::Token& token) {
        marker.take(token);
        return 0;
    });
    marker.finish();
    std::sort(bold.begin(), bold.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
    std::vector<Span> merged;
    for (const Span& span : bold) {
        if (!merged.empty() && span.start <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else
            merged.push_back(span);
    }

    QString html;
    if (start > 0)
        html += QStringLiteral("… ");
    int at = 0;
    for (const Span& span : merged) {
        html += escapedPiece(
            passage.substr(static_cast<size_t>(at), static_cast<size_t>(span.start - at)));
        html += QLatin1String("<b>") +
                escapedPiece(passage.substr(static_cast<size_t>(span.start),
                                            static_cast<size_t>(span.end - span.start))) +
                QLatin1String("</b>");
        at = span.end;
    }
    html += escapedPiece(passage.substr(static_cast<size_t>(at)));
    if (end < text.size())
        html += QStringLiteral(" …");
    return html.trimmed();
}
