/*
 * Turns typed search text into a SELECT statement that uses CONTAINS conditions inside a
 * deep-traversal SCOPE. piecesOf splits the text into words, quoted phrases, prefixes, OR and
 * fields. read sends text without any operator as a single phrase; otherwise it builds one
 * statement from required and excluded terms, OR runs, name:, ext:, type:, in:, after:, before:
 * and size conditions. Phrases are written with doubled double quotes and statement strings with
 * doubled single quotes. Errors throw QuerySyntaxError, giving the one-based position and the
 * typed piece.
 */
#include "indexer/SearchSyntax.h"

#include "indexer/StatementParser.h"

#include <QDate>
#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using StatementParser::hasWordCharacter;
using StatementParser::isWordCharacter;

namespace {

// What the kinds of type: stand for, by the names' endings.
struct FileKind
{
    // The kind's name as typed after type:, matched without regard to case.
    const char* name;
    // Endings separated by single spaces, split at them by extensionsOfKind.
    const char* extensions;
};
constexpr std::array<FileKind, 8> kFileKinds{{
    {"document", "doc docx odt ott rtf xls xlsx ods ppt pptx odp epub"},
    {"pdf", "pdf"},
    {"text", "txt text md markdown log csv tsv ini conf cfg rst"},
    {"code", "c h cc cpp cxx hpp hh py js ts java rs go rb php sh pl cs swift kt lua sql html "
             "htm css json xml yaml yml toml"},
    {"picture", "jpg jpeg png gif bmp tif tiff webp svg heic ico"},
    {"audio", "mp3 ogg oga flac wav m4a aac opus wma"},
    {"video", "mp4 mkv avi mov webm wmv flv m4v mpg mpeg"},
    {"archive", "zip tar gz tgz bz2 xz 7z rar zst"},
}};

// One piece of the typed text, between blanks (a quoted phrase may hold blanks).
struct Piece
{
    // Or is given while cutting the text; the second pass in piecesOf turns it back into Word
    // unless it stands between two terms.
    enum class Kind
    {
        Word,
        Phrase,
        Prefix,
        Or,
        Field,
    };
    Kind kind = Kind::Word;
    // Set by a leading '-' before a word character or a quote.
    bool excluded = false;
    QString text;  // the words, or the field's value
    QString field; // "name", "ext", "type", "in", "after", "before", "size>", "size<"
    // Index of the piece's first character, the '-' included; fail reports it plus one.
    qsizetype at = 0;
    QString typed; // as it stands in the text
};

// For example: "ext: needs a file name ending such as pdf or tar.gz (at character 1: ext:%)".
[[noreturn]] void fail(const Piece& piece, const QString& message)
{
    throw QuerySyntaxError(QStringLiteral("%1 (at character %2: %3)")
                               .arg(message)
                               .arg(piece.at + 1)
                               .arg(piece.typed)
                               .toStdString());
}

// The end of the double-quoted text starting at from, or -1 when unpaired.
qsizetype closingQuote(const QString& text, qsizetype from)
{
    // The search starts after from, so a found quote is always at an index above 0, and callers
    // test for > 0.
    return text.indexOf(u'"', from + 1);
}

// The word must be longer than the field's name, so a bare "ext:" stays a plain word. The match
// ignores case and returns the key in lower case: "EXT:pdf" gives "ext:".
std::optional<QString> fieldOf(const QString& word)
{
    static const char* const kFields[] = {
        "name:", "ext:", "type:", "in:", "after:", "before:", "size>", "size<"};
    for (const char* field : kFields) {
        const QLatin1String name(field);
        if (word.size() > name.size() && word.startsWith(name, Qt::CaseInsensitive))
            return QString(name).toLower();
    }
    return std::nullopt;
}

// A word ending in a star with two word characters at least before it.
bool isPrefix(const QString& word)
{
    // "ab*" is a prefix; "a*", "a**" and "*ab" are not.
    return word.size() >= 3 && word.endsWith(u'*') && word.count(u'*') == 1 &&
           isWordCharacter(word.at(word.size() - 2)) && isWordCharacter(word.at(word.size() - 3));
}

std::vector<Piece> piecesOf(const QString& text)
{
    std::vector<Piece> pieces;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        Piece piece;
        piece.at = i;
        qsizetype start = i;
        // -word or -"a phrase"; "--x" or a lone "-" is text.
        if (text.at(i) == u'-' && i + 1 < text.size() &&
            (isWordCharacter(text.at(i + 1)) || text.at(i + 1) == u'"')) {
            // "-foo" and -"a b" are excluded; in "--x" the second character is not a word
            // character, so the piece is the text "--x".
            piece.excluded = true;
            ++start;
        }
        qsizetype end = start;
        // Only a quote that has a partner opens a phrase; an unpaired quote is read as part of a
        // word.
        if (text.at(start) == u'"' && closingQuote(text, start) > 0) {
            end = closingQuote(text, start) + 1;
            piece.kind = Piece::Kind::Phrase;
            piece.text = text.mid(start + 1, end - start - 2);
        } else {
            while (end < text.size() && !text.at(end).isSpace()) {
                // A field's quoted value may hold blanks: in:"~/My Documents".
                if (text.at(end) == u'"' && end > start && text.at(end - 1) == u':' &&
                    closingQuote(text, end) > 0) {
                    // A quote counts only right after the field's ':', so the value in in:"~/My
                    // Documents" stays one piece.
                    end = closingQuote(text, end) + 1;
                    continue;
                }
                ++end;
            }
            const QString word = text.mid(start, end - start);
            if (const std::optional<QString> field = fieldOf(word)) {
                piece.kind = Piece::Kind::Field;
                piece.field = *field;
                // The value follows the field's name; one pair of surrounding quotes is removed.
                piece.text = word.mid(field->size());
                if (piece.text.size() >= 2 && piece.text.startsWith(u'"') &&
                    piece.text.endsWith(u'"'))
                    piece.text = piece.text.mid(1, piece.text.size() - 2);
            } else if (word == u"OR" && !piece.excluded) {
                // Only upper-case OR, not excluded, is a candidate operator; "or" and "-OR" are
                // words.
                piece.kind = Piece::Kind::Or;
            } else if (isPrefix(word)) {
                piece.kind = Piece::Kind::Prefix;
                piece.text = word.chopped(1);
            } else {
                piece.text = word;
            }
        }
        // Keeps the '-' and the quotes, for error messages.
        piece.typed = text.mid(i, end - i);
        pieces.push_back(std::move(piece));
        i = end;
    }
    // OR is an operator only between two terms; elsewhere it is the word.
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = pieces[k];
        if (piece.kind != Piece::Kind::Or)
            continue;
        // Pieces are demoted in order, so an earlier change counts for later ones. In "a OR OR b"
        // the first OR becomes a word, after which the second stands between two terms and stays
        // an operator.
        const bool between = k > 0 && k + 1 < pieces.size() &&
                             pieces[k - 1].kind != Piece::Kind::Or &&
                             pieces[k + 1].kind != Piece::Kind::Or;
        if (!between)
            piece.kind = Piece::Kind::Word;
    }
    return pieces;
}

bool isOperator(const Piece& piece)
{
    // A plain word that is not excluded is the only piece that is not an operator.
    return piece.excluded || piece.kind != Piece::Kind::Word;
}

// A phrase as the CONTAINS argument writes it: in double quotes, a double
// quote inside doubled; prefix adds the star.
QString quotedPhrase(const QString& words, bool prefix = false)
{
    // For example, say "x" becomes "say ""x""", and ab with prefix becomes "ab*".
    QString inner = words;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + (prefix ? QStringLiteral("*\"") : QStringLiteral("\""));
}

// Text inside the statement's single-quoted strings.
QString singleQuoted(const QString& text)
{
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

// The folder sits in double quotes inside a single-quoted string, so both kinds of quote in it are
// doubled.
QString statementOf(const QString& folder, const QString& where)
{
    QString scope = folder;
    scope.replace(u'"', QStringLiteral("\"\""));
    scope.replace(u'\'', QStringLiteral("''"));
    return QLatin1String(
               " SELECT Filename, Size, Write, Path \r\n FROM SCOPE('DEEP TRAVERSAL OF \"") +
           scope + QLatin1String("\"') \r\n WHERE ") + where + QLatin1String(" \r\n");
}

qint64 sizeOf(const Piece& piece)
{
    // Units are binary and matched on the lower-cased value; "kb", "mb" and "gb" come before "b",
    // so "10kb" is not read as "10k" in bytes.
    QString value = piece.text.trimmed().toLower();
    double unit = 1;
    const std::pair<const char*, double> units[] = {
        {"kb", 1024.0}, {"mb", 1024.0 * 1024}, {"gb", 1024.0 * 1024 * 1024},
        {"k", 1024.0},  {"m", 1024.0 * 1024},  {"g", 1024.0 * 1024 * 1024},
        {"b", 1.0},
    };
    for (const auto& [suffix, factor] : units) {
        if (value.endsWith(QLatin1String(suffix))) {
            value.chop(static_cast<qsizetype>(std::char_traits<char>::length(suffix)));
            unit = factor;
            break;
        }
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number < 0 || number * unit > 9e18 || value.contains(u'e'))
        fail(piece, QStringLiteral("%1 needs a size such as 10M, 200k or 1.5G").arg(piece.field));
    return static_cast<qint64>(std::llround(number * unit));
}

QString dateOf(const Piece& piece)
{
    // Only the strict yyyy-MM-dd form of a real date is accepted; 2024-02-30 fails.
    const QDate date = QDate::fromString(piece.text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        fail(piece, QStringLiteral("%1 needs a date such as 2024-05-01").arg(piece.field));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString folderOf(const Piece& piece, const QString& home)
{
    QString folder = piece.text;
    // "~" and "~/…" expand to home; "~user" is not expanded and then fails the test for a full
    // path.
    if (folder == u"~" || folder.startsWith(QLatin1String("~/")))
        folder = home + folder.mid(1);
    if (!folder.startsWith(u'/'))
        fail(piece, QStringLiteral("in: needs a full folder path, such as /home/ann/Documents or "
                                   "~/Documents"));
    // cleanPath resolves "." and ".." and removes doubled and trailing slashes.
    return QDir::cleanPath(folder);
}

QString extensionOf(const Piece& piece)
{
    QString extension = piece.text.toLower();
    if (extension.startsWith(u'.'))
        extension.remove(0, 1);
    // Letters, digits, '.' and '-' only; an empty ending or any other character fails.
    bool plain = !extension.isEmpty();
    for (const QChar c : extension)
        plain = plain && (c.isLetterOrNumber() || c == u'.' || c == u'-');
    if (!plain)
        fail(piece, QStringLiteral("ext: needs a file name ending such as pdf or tar.gz"));
    return extension;
}

QStringList extensionsOfKind(const Piece& piece)
{
    // An unknown name fails and lists all eight kinds; fail never returns, so there is no return
    // after it.
    for (const FileKind& kind : kFileKinds)
        if (piece.text.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(kind.extensions).split(u' ');
    QStringList names;
    for (const FileKind& kind : kFileKinds)
        names << QString::fromLatin1(kind.name);
    fail(piece, QStringLiteral("type: is one of %1").arg(names.join(QStringLiteral(", "))));
}

// Name conditions for a set of endings: the endings as words of the name
// (what the index finds fast) and as the name's end (what they mean).
void addEndings(const QStringList& extensions, QStringList& nameWords, QStringList& conditions)
{
    QStringList words;
    QStringList likes;
    for (const QString& extension : extensions) {
        // For example, tar.gz gives the name phrase "tar gz" and the condition Filename LIKE
        // '%.tar.gz'.
        words << quotedPhrase(QString(extension).replace(u'.', u' '));
        likes << QStringLiteral("Filename LIKE ") + singleQuoted(QStringLiteral("%.") + extension);
    }
    // Each call adds one OR group to nameWords; two or more LIKE conditions are put in
    // parentheses.
    nameWords << words.join(QStringLiteral(" OR "));
    conditions << (likes.size() == 1 ? likes.front()
                                     : u'(' + likes.join(QStringLiteral(" OR ")) + u')');
}

} // namespace

QString SearchSyntax::phraseStatement(const QString& text)
{
    // A star right after a word would make the phrase a prefix; after a blank
    // it is what was typed, a separator.
    const QString phrase = text.endsWith(u'*') ? text + u' ' : text;
    // A star at the end gets a space after it, so "ab*" is sought as typed, not as a prefix.
    return statementOf(QStringLiteral("\\"),
                       QStringLiteral("CONTAINS(") + singleQuoted(quotedPhrase(phrase)) + u')');
}

// True as soon as any piece is excluded, a phrase, a prefix, OR or a field.
bool SearchSyntax::isQuery(const QString& text)
{
    const std::vector<Piece> pieces = piecesOf(text);
    return std::any_of(pieces.begin(), pieces.end(), isOperator);
}

QStringList SearchSyntax::wordsOf(const QString& text)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (const QChar c : text) {
        // A low surrogate stays with the character before it, so a character outside the 16-bit
        // range is not split.
        if (isWordCharacter(c) || c.isLowSurrogate())
            word += c;
        else
            flush();
    }
    flush();
    return words;
}

QString SearchSyntax::allWordsStatement(const QString& text)
{
    // Each word a phrase of its own: the catalogue cuts it further where its
    // own rules say (pairs of an unspaced script), and those stay together.
    QStringList words;
    for (const QString& word : wordsOf(text))
        words << quotedPhrase(word);
    // With no words, the result is an empty string rather than a statement.
    if (words.isEmpty())
        return QString();
    // For example, "foo, bar" gives CONTAINS('"foo" AND "bar"').
    return statementOf(QStringLiteral("\\"), QStringLiteral("CONTAINS(") +
                                                 singleQuoted(words.join(QStringLiteral(" AND "))) +
                                                 u')');
}

SearchText SearchSyntax::read(const QString& text, const QString& home)
{
    SearchText result;
    const std::vector<Piece> pieces = piecesOf(text);
    // Plain words only: the whole text is one phrase and one term for excerpts.
    if (std::none_of(pieces.begin(), pieces.end(), isOperator)) {
        result.statement = phraseStatement(text);
        result.terms.push_back({text, false});
        return result;
    }
    result.isQuery = true;

    QStringList lookedFor; // CONTAINS argument parts, all required
    QStringList excluded;
    QStringList nameConditions; // AND [NOT] CONTAINS(Filename, ...)
    QStringList nameWords;      // positive, for a query without other words
    QStringList conditions;     // Size, Write, Filename LIKE
    std::optional<QString> folder;

    // Excluded terms are not shown in excerpts.
    const auto termOf = [&](const Piece& piece) -> std::optional<QString> {
        // Records only terms that are not excluded. A piece with no word character yields nothing
        // and drops out of the query without an error.
        QString words = piece.text;
        // A star after fewer than two letters is no prefix, and no word either.
        while (piece.kind == Piece::Kind::Word && words.endsWith(u'*'))
            words.chop(1);
        // By this point a trailing star has been removed from a plain word: "a*" is sought as "a",
        // and "*" alone drops out.
        if (!hasWordCharacter(words))
            return std::nullopt;
        const bool prefix = piece.kind == Piece::Kind::Prefix;
        if (!piece.excluded)
            result.terms.push_back({words, prefix});
        return quotedPhrase(words, prefix);
    };

    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& piece = pieces[k];
        if (piece.kind == Piece::Kind::Field) {
            // A field followed by OR fails, and so does an OR that comes after it.
            if (k + 1 < pieces.size() && pieces[k + 1].kind == Piece::Kind::Or)
                fail(pieces[k + 1],
                     QStringLiteral("OR joins two words or phrases, not %1").arg(piece.field));
            const QString& field = piece.field;
            if (field == QLatin1String("name:")) {
                // name:ab* is a prefix search on the name.
                const bool prefix = isPrefix(piece.text);
                const QString words = prefix ? piece.text.chopped(1) : piece.text;
                if (!hasWordCharacter(words))
                    fail(piece, QStringLiteral("name: needs a word of the file name"));
                const QString contains = QStringLiteral("CONTAINS(Filename, ") +
                                         singleQuoted(quotedPhrase(words, prefix)) + u')';
                // An excluded name word is only a condition; a required one also goes to
                // nameWords, for a query that has no other words.
                if (piece.excluded) {
                    nameConditions << QStringLiteral("NOT ") + contains;
                } else {
                    nameConditions << contains;
                    nameWords << quotedPhrase(words, prefix);
                }
                continue;
            }
            // Of the fields, only name: can take a '-'; -ext:pdf and the like fail.
            if (piece.excluded)
                fail(piece, QStringLiteral("only words, phrases and name: can be left out with -"));
            if (field == QLatin1String("ext:")) {
                addEndings({extensionOf(piece)}, nameWords, conditions);
            } else if (field == QLatin1String("type:")) {
                addEndings(extensionsOfKind(piece), nameWords, conditions);
            } else if (field == QLatin1String("in:")) {
                // A second in: fails; the one folder becomes the statement's scope.
                if (folder)
                    fail(piece, QStringLiteral("a search looks in one folder: in: stands once"));
                folder = folderOf(piece, home);
            } else if (field == QLatin1String("after:")) {
                conditions << QStringLiteral("Write >= ") + singleQuoted(dateOf(piece));
            } else if (field == QLatin1String("before:")) {
                conditions << QStringLiteral("Write < ") + singleQuoted(dateOf(piece));
            } else {
                // size> and size< compare bytes: size>10M gives "Size > 10485760".
                conditions << QStringLiteral("Size ") + field.back() + u' ' +
                                  QString::number(sizeOf(piece));
            }
            continue;
        }
        if (piece.kind == Piece::Kind::Or)
            continue;
        // A run of terms joined by OR is one condition.
        QStringList either;
        // The run has terms at k, k+2, …, with OR between them: in "a OR b OR c", last moves from
        // a to c.
        size_t last = k;
        while (last + 2 < pieces.size() && pieces[last + 1].kind == Piece::Kind::Or)
            last += 2;
        for (size_t j = k; j <= last; j += 2) {
            const Piece& term = pieces[j];
            // An excluded term or a field inside a run fails; a single excluded term passes
            // because last equals k.
            if (last > k && (term.excluded || term.kind == Piece::Kind::Field))
                fail(term, QStringLiteral("OR joins two words or phrases to look for"));
            if (const std::optional<QString> phrase = termOf(term))
                either << *phrase;
        }
        // Skips past the run; the loop's ++k then moves to the piece after it.
        k = last;
        if (either.isEmpty())
            continue;
        // An excluded piece is never part of a longer run, so either holds at most its one phrase.
        if (piece.excluded)
            excluded << either;
        else
            lookedFor << (either.size() == 1 ? either.front()
                                             : u'(' + either.join(QStringLiteral(" OR ")) + u')');
    }

    QStringList where;
    // With words to find, excluded phrases join the same CONTAINS argument as AND NOT, and name
    // conditions are added separately.
    if (!lookedFor.isEmpty()) {
        QString argument = lookedFor.join(QStringLiteral(" AND "));
        for (const QString& phrase : excluded)
            argument += QStringLiteral(" AND NOT ") + phrase;
        where << QStringLiteral("CONTAINS(") + singleQuoted(argument) + u')';
        where << nameConditions;
    } else if (!nameWords.isEmpty()) {
        // Only names, endings and kinds: the index finds them by the name's words.
        where << QStringLiteral("CONTAINS(Filename, ") +
                     singleQuoted(u'(' + nameWords.join(QStringLiteral(") AND (")) + u')') + u')';
        // Required name words are already in the CONTAINS(Filename, …) above, so only the NOT
        // conditions are added.
        for (const QString& condition : nameConditions)
            if (condition.startsWith(QLatin1String("NOT ")))
                where << condition;
        // Excluded words become separate NOT CONTAINS conditions, since there is no word argument
        // for them to join.
        for (const QString& phrase : excluded)
            where << QStringLiteral("NOT CONTAINS(") + singleQuoted(phrase) + u')';
    } else {
        // Reached when only narrowing pieces were given, such as excluded words, in:, dates or
        // sizes, and nothing to look for.
        throw QuerySyntaxError(
            QStringLiteral("nothing to look for: add a word, a phrase, name:, ext: or type: "
                           "(excluded words, in:, after:, before: and size only narrow a search)")
                .toStdString());
    }
    where << conditions;
    // Without in:, the scope is the folder "\".
    result.statement =
        statementOf(folder.value_or(QStringLiteral("\\")), where.join(QStringLiteral(" AND ")));
    return result;
}
