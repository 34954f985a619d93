#include "search/QuickQuery.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <unordered_set>

namespace {

// Name matches looked at to find the best 8: enough that a short prefix
// shared by thousands of names still shows the closest ones first.
constexpr int kNameCandidates = 64;

std::string quoted(const QString& word)
{
    // Words hold letters, digits and marks only; the quotes keep FTS5 from
    // reading one as an operator (AND, NOT, NEAR).
    return '"' + word.toStdString() + '"';
}

// Every word a prefix of a word of the name.
std::string nameMatch(const QStringList& words)
{
    std::string match;
    for (const QString& word : words) {
        if (!match.empty())
            match += " AND ";
        match += "{name} : " + quoted(word) + '*';
    }
    return match;
}

// Every word in the text; the last one as typed so far when it is still
// being typed.
std::string textMatch(const QStringList& words, bool lastIsTyped)
{
    std::string match;
    for (int i = 0; i < words.size(); ++i) {
        if (!match.empty())
            match += " AND ";
        match +=
            "{body} : " + quoted(words.at(i)) + (lastIsTyped && i + 1 == words.size() ? "*" : "");
    }
    return match;
}

// The words the catalogue is asked for. A prefix of one or two letters
// stands for thousands of words, whose lists the catalogue would merge
// (a second of work on a large one): such a word is checked on the names
// found by the others instead, unless it is all there is.
QStringList askedWords(const QStringList& words)
{
    QStringList asked;
    for (const QString& word : words)
        if (word.size() >= 3)
            asked << word;
    if (asked.isEmpty())
        asked << *std::max_element(
            words.begin(), words.end(),
            [](const QString& a, const QString& b) { return a.size() < b.size(); });
    return asked;
}

QString shownFolder(const QString& folder)
{
    const QString home = QDir::homePath();
    if (folder == home)
        return QStringLiteral("~");
    if (home != u"/" && folder.startsWith(home + u'/'))
        return u'~' + folder.mid(home.size());
    return folder;
}

} // namespace

QuickQuery::QuickQuery(QString catalogPath) : m_catalogPath(std::move(catalogPath)) {}

QuickQuery::~QuickQuery() = default;

bool QuickQuery::ensureOpen()
{
    const auto file = fileIdentityOf(FileCatalog::nativePath(m_catalogPath));
    if (!file) {
        m_db.close();
        return false;
    }
    if (m_db.isOpen() && m_file && m_file->sameFileAs(*file))
        return true;
    m_db.close();
    m_db.open(FileCatalog::nativePath(m_catalogPath), SQLITE_OPEN_READONLY);
    m_file = file;
    // Asked every few thousand steps: a newer keystroke ends a running query.
    sqlite3_progress_handler(
        m_db.handle(), 2000,
        [](void* self) -> int {
            const auto* cancelled = static_cast<QuickQuery*>(self)->m_cancelled;
            return cancelled && *cancelled && (*cancelled)() ? 1 : 0;
        },
        this);
    return true;
}

std::optional<std::vector<QuickHit>> QuickQuery::run(const QString& typed,
                                                     const std::function<bool()>& cancelled)
{
    const QStringList words = QuickMatch::words(typed);
    if (QuickMatch::letterCount(typed) < 2)
        return std::vector<QuickHit>{};
    if (!ensureOpen())
        return std::vector<QuickHit>{};
    m_cancelled = &cancelled;
    struct Unset
    {
        const std::function<bool()>*& cancelled;
        ~Unset() { cancelled = nullptr; }
    } unset{m_cancelled};
    const QStringList asked = askedWords(words);
    m_wordsLeftOut = asked.size() < words.size();
    std::vector<QuickHit> hits;
    try {
        collect(nameMatch(asked), "bm25(text, 1.0, 0.0)", kNameCandidates, true, words, typed,
                hits);
        QuickMatch::rank(hits);
        if (static_cast<int>(hits.size()) > kMaxHits)
            hits.resize(kMaxHits);
        if (static_cast<int>(hits.size()) < kMaxHits && !cancelled())
            collect(textMatch(asked, asked.last() == words.last()), "bm25(text, 0.0, 1.0)",
                    2 * kMaxHits, false, words, typed, hits);
    } catch (const SqliteError& error) {
        if (error.primaryCode() == SQLITE_INTERRUPT || cancelled())
            return std::nullopt;
        // A catalogue made anew meanwhile is opened afresh next time.
        m_db.close();
        throw;
    }
    if (cancelled())
        return std::nullopt;
    if (static_cast<int>(hits.size()) > kMaxHits)
        hits.resize(kMaxHits);
    return hits;
}

void QuickQuery::collect(const std::string& match, const char* order, int limit, bool byName,
                         const QStringList& words, const QString& typed,
                         std::vector<QuickHit>& hits)
{
    std::unordered_set<std::string> listed;
    for (const QuickHit& hit : hits)
        listed.insert(hit.path.toStdString());
    const std::string sql = std::string("SELECT f.path, f.mtime FROM text JOIN files f ON f.id = "
                                        "text.rowid WHERE text MATCH ?1 ORDER BY ") +
                            order + " LIMIT " + std::to_string(limit);
    SqliteStmt query(m_db, sql.c_str());
    query.bindText(1, match);
    while (query.step() && static_cast<int>(hits.size()) < (byName ? limit : kMaxHits)) {
        const std::string_view raw = query.blob(0);
        if (listed.count(std::string(raw)))
            continue;
        QuickHit hit;
        hit.path = QByteArray(raw.data(), static_cast<qsizetype>(raw.size()));
        const qsizetype slash = hit.path.lastIndexOf('/');
        hit.name = QFile::decodeName(hit.path.mid(slash + 1));
        hit.folder = shownFolder(QFile::decodeName(slash > 0 ? hit.path.left(slash) : "/"));
        hit.mtimeNs = query.integer(1);
        const QuickMatch::NameMatch name = QuickMatch::matchName(hit.name, words, typed);
        // A name found without the short words must hold them too.
        if (byName && m_wordsLeftOut && !name.matched)
            continue;
        // Found by the catalogue's folding beyond ours: still a name match, unmarked.
        hit.byName = byName;
        hit.quality = name.quality;
        hit.marks = name.marks;
        hits.push_back(std::move(hit));
    }
}
