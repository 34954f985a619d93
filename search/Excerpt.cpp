#include "search/Excerpt.h"

#include "indexer/WordTokenizer.h"
#include "search/WebText.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Span
{
    int start = 0;
    int end = 0;
};

// The words of the search text as the index took them; a lone character of
// an unspaced script is looked for as the start of a word.
struct SearchWords
{
    std::vector<std::string> words;
    bool prefix = false;

    bool matches(std::string_view token, size_t index) const
    {
        const std::string& word = words[index];
        return prefix ? token.substr(0, word.size()) == word : token == word;
    }
    bool isWord(std::string_view token) const
    {
        for (size_t i = 0; i < words.size(); ++i)
            if (matches(token, i))
                return true;
        return false;
    }
};

// Finds the first place the words stand in a row in a stream of tokens,
// keeping only as many places as the phrase has words.
class PhraseFinder
{
public:
    explicit PhraseFinder(const SearchWords& search) : m_search(search) {}

    // False once the phrase is found (that stops the tokenizer).
    bool take(const WordTokenizer::Token& token)
    {
        if (!token.colocated) {
            if (check())
                return false;
            m_places.emplace_back();
            if (m_places.size() > m_search.words.size())
                m_places.pop_front();
        } else if (m_places.empty()) {
            return true;
        }
        m_places.back().push_back({std::string(token.text), {token.start, token.end}});
        return true;
    }
    // After the last token: whether the phrase ends there.
    std::optional<Span> finish()
    {
        if (!m_found)
            check();
        return m_found;
    }

private:
    struct Placed
    {
        std::string text;
        Span span;
    };

    bool check()
    {
        if (m_places.size() < m_search.words.size())
            return false;
        Span span;
        for (size_t i = 0; i < m_search.words.size(); ++i) {
            const auto& place = m_places[i];
            const auto hit = std::find_if(place.begin(), place.end(), [&](const Placed& placed) {
                return m_search.matches(placed.text, i);
            });
            if (hit == place.end())
                return false;
            if (i == 0)
                span.start = hit->span.start;
            span.end = std::max(span.end, hit->span.end);
        }
        m_found = span;
        return true;
    }

    const SearchWords& m_search;
    std::deque<std::vector<Placed>> m_places;
    std::optional<Span> m_found;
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

} // namespace

QString Excerpt::html(std::string_view text, const QString& phrase)
{
    SearchWords search;
    const std::string query = phrase.toStdString();
    WordTokenizer::tokenize(query, WordTokenizer::Purpose::Query,
                            [&](const WordTokenizer::Token& token) {
                                search.words.emplace_back(token.text);
                                return 0;
                            });
    if (search.words.empty())
        return {};
    search.prefix = WordTokenizer::isLoneUnspacedCharacter(query);

    PhraseFinder finder(search);
    WordTokenizer::tokenizePart(
        text, [&](const WordTokenizer::Token& token) { return finder.take(token) ? 0 : 1; });
    const std::optional<Span> match = finder.finish();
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

    // The words of the search in bold, wherever they stand in the passage.
    const std::string_view passage = text.substr(start, end - start);
    std::vector<Span> bold;
    WordTokenizer::tokenizePart(passage, [&](const WordTokenizer::Token& token) {
        if (search.isWord(token.text)) {
            if (!bold.empty() && token.start <= bold.back().end)
                bold.back().end = std::max(bold.back().end, token.end);
            else
                bold.push_back({token.start, token.end});
        }
        return 0;
    });
    QString html;
    if (start > 0)
        html += QStringLiteral("… ");
    int at = 0;
    for (const Span& span : bold) {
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
