/*
 * Splits typed text into words and matches them against file names as prefixes of word starts,
 * ignoring case and accents, then orders the hits. words and letterCount share isWordCharacter for
 * splitting. matchName folds the name and the words one character for one, so its match offsets
 * also index the unfolded name. rank puts name matches ahead of text matches.
 */
#include "search/QuickMatch.h"

#include <algorithm>

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark();
}

// One character folded for comparing: its case and its accents dropped
// ("É" compares as "e"), keeping one character for each, so that a match
// marks the very characters of the name.
QChar folded(QChar c)
{
    // ASCII only needs lowering. Other characters are decomposed and keep their first code unit,
    // which for a precomposed accented letter is the base letter.
    if (c.unicode() < 0x80)
        return c.toLower();
    const QString decomposed = QString(c).normalized(QString::NormalizationForm_D);
    return decomposed.isEmpty() ? c : decomposed.at(0).toCaseFolded();
}

QString foldedText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = folded(c);
    return out;
}

} // namespace

QStringList QuickMatch::words(const QString& text)
{
    QStringList out;
    QString word;
    for (const QChar c : text) {
        // Surrogate halves are kept inside words, so a character outside the BMP is not split in
        // two.
        if (isWordCharacter(c) || c.isSurrogate()) {
            word += c;
        } else if (!word.isEmpty()) {
            out.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

int QuickMatch::letterCount(const QString& text)
{
    int count = 0;
    // toUcs4 counts a surrogate pair once, so a single such character counts as 1.
    for (const QString& word : words(text))
        count += static_cast<int>(word.toUcs4().size());
    return count;
}

QuickMatch::NameMatch QuickMatch::matchName(const QString& name, const QStringList& typedWords,
                                            const QString& typed)
{
    NameMatch match;
    if (typedWords.isEmpty())
        return match;
    const QString foldedName = foldedText(name);
    std::vector<int> starts;
    // starts holds the index of each character that begins a word in the folded name; "my-notes"
    // gives 0 and 3.
    for (int i = 0; i < foldedName.size(); ++i)
        if (isWordCharacter(foldedName.at(i)) && (i == 0 || !isWordCharacter(foldedName.at(i - 1))))
            starts.push_back(i);
    bool firstWordFirst = false;
    for (int w = 0; w < typedWords.size(); ++w) {
        const QString word = foldedText(typedWords.at(w));
        // Each typed word takes the first word start it is a prefix of. The same start can serve
        // several typed words.
        const auto start = std::find_if(starts.begin(), starts.end(), [&](int at) {
            return QStringView(foldedName).mid(at).startsWith(word);
        });
        if (start == starts.end())
            return {};
        if (w == 0)
            firstWordFirst = start == starts.begin();
        match.marks.emplace_back(*start, static_cast<int>(word.size()));
    }
    match.matched = true;
    const QString wholeText = foldedText(typed.trimmed());
    // Example: typed "lant not" against "lanternfly-notes.pdf". The whole text is no prefix of the
    // name, but the first word matched the first start, so the quality is 2.
    match.quality = foldedName.startsWith(wholeText) ? 3 : firstWordFirst ? 2 : 1;
    // Marks are sorted by start because paintFile walks them left to right.
    std::sort(match.marks.begin(), match.marks.end());
    return match;
}

void QuickMatch::rank(std::vector<QuickHit>& hits)
{
    // Stable: text matches keep the catalogue's order of relevance.
    std::stable_sort(hits.begin(), hits.end(), [](const QuickHit& a, const QuickHit& b) {
        if (a.byName != b.byName)
            return a.byName;
        if (!a.byName)
            return false;
        if (a.quality != b.quality)
            return a.quality > b.quality;
        if (a.name.size() != b.name.size())
            return a.name.size() < b.name.size();
        // Newer mtime comes first. Path bytes are the last tie-break.
        if (a.mtimeNs != b.mtimeNs)
            return a.mtimeNs > b.mtimeNs;
        return a.path < b.path;
    });
}
