#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// One file of the list shown while typing.
struct QuickHit
{
    QByteArray path; // as the file system names it
    QString name;
    QString folder;
    bool byName = false; // its name matched, not only its text
    int quality = 0;     // of the name match (QuickMatch::matchName), higher first
    long long mtimeNs = 0;
    // Characters of name that the typed words matched: start and length.
    std::vector<std::pair<int, int>> marks;
};

// How a typed text matches a file name: every typed word is the start of a
// word of the name ("lant" matches "lanternfly-notes.pdf", "not" too), letter
// case and accents aside, words split where the catalogue splits them.
namespace QuickMatch {

// The words of a typed text, in their order.
QStringList words(const QString& text);
// Letters and digits in the words: fewer than 2 start no search.
int letterCount(const QString& text);

struct NameMatch
{
    bool matched = false;
    // 3: the name starts with the whole text typed; 2: with its first word;
    // 1: every word starts a word of the name elsewhere.
    int quality = 0;
    std::vector<std::pair<int, int>> marks;
};
NameMatch matchName(const QString& name, const QStringList& words, const QString& typed);

// Name matches first (better quality, then shorter names, then the most
// recently written, then by path), then text matches in the order they came.
void rank(std::vector<QuickHit>& hits);

} // namespace QuickMatch
