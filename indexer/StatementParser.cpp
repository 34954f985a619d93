/*
 * Parses a desktop-search statement of the form SELECT columns FROM SCOPE('...') WHERE
 * CONTAINS('...') with optional AND conditions into a ParsedStatement. A Reader walks the text one
 * token at a time. It skips white space before each token and throws QuerySyntaxError with a
 * 1-based character position on the first mistake. Quoted arguments of SCOPE and CONTAINS are
 * parsed again by a second Reader over their unquoted text, so positions in those errors count
 * within the argument. CONTAINS arguments become a TextCondition tree in which AND binds tighter
 * than OR; the remaining conditions become FileConditions.
 */
#include "indexer/StatementParser.h"

#include "indexer/StatementProvider.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace {

// Holds a reference to the text, so the text must outlive the Reader; m_where names that text in
// error messages.
class Reader
{
public:
    Reader(const QString& text, const char* where) : m_text(text), m_where(where) {}

    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }
    // A keyword must not run on into a longer word ("SELECTED").
    bool keyword(QStringView word)
    {
        skipSpace();
        if (m_text.mid(m_pos, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // A keyword must be followed by a non-word character or the end. For example, "AND" fails
        // on "ANDROID", and only the skipped space is consumed.
        const qsizetype end = m_pos + word.size();
        if (end < m_text.size() && isWordChar(m_text.at(end)))
            return false;
        m_pos = end;
        return true;
    }
    void expectKeyword(QStringView word, const char* after)
    {
        if (!keyword(word))
            fail(QStringLiteral("expected %1 %2").arg(word.toString(), QLatin1String(after)));
    }
    bool symbol(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    void expectSymbol(QChar c, const char* after)
    {
        if (!symbol(c))
            fail(QStringLiteral("expected '%1' %2").arg(c).arg(QLatin1String(after)));
    }
    QString word()
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && isWordChar(m_text.at(m_pos)))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    bool atSymbol(QChar c)
    {
        skipSpace();
        return m_pos < m_text.size() && m_text.at(m_pos) == c;
    }
    // <, <=, >, >= or =; nothing when none stands here.
    std::optional<FileCondition::Compare> comparison()
    {
        using Compare = FileCondition::Compare;
        // Tries the two-character form first after each symbol: "<=" gives LessOrEqual, a lone "<"
        // gives Less.
        if (symbol(u'<'))
            return symbol(u'=') ? Compare::LessOrEqual : Compare::Less;
        if (symbol(u'>'))
            return symbol(u'=') ? Compare::GreaterOrEqual : Compare::Greater;
        if (symbol(u'='))
            return Compare::Equal;
        return std::nullopt;
    }
    qint64 number(const char* what)
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && m_text.at(m_pos) >= u'0' && m_text.at(m_pos) <= u'9')
            ++m_pos;
        bool ok = false;
        // Only the digits 0 to 9 are read, so a sign or a unit stops the number. An empty run or a
        // value too large for qint64 makes toLongLong fail.
        const qint64 value = m_text.mid(start, m_pos - start).toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("expected a whole number for %1").arg(QLatin1String(what)));
        return value;
    }
    // A quoted string whose delimiter is written twice to stand for itself.
    QString quoted(QChar quote, const char* what)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != quote)
            fail(QStringLiteral("expected %1 in %2").arg(quoteName(quote), QLatin1String(what)));
        ++m_pos;
        QString value;
        while (true) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("%1 is not closed").arg(QLatin1String(what)));
            const QChar c = m_text.at(m_pos++);
            if (c != quote) {
                value.append(c);
            } else if (m_pos < m_text.size() && m_text.at(m_pos) == quote) {
                value.append(quote);
                ++m_pos;
            } else {
                return value;
            }
        }
    }
    [[noreturn]] void fail(const QString& message) const
    {
        // m_pos is 0-based, so 1 is added for the message.
        throw QuerySyntaxError(QStringLiteral("%1 at character %2 of %3")
                                   .arg(message)
                                   .arg(m_pos + 1)
                                   .arg(QLatin1String(m_where))
                                   .toStdString());
    }

private:
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }
    static QString quoteName(QChar quote)
    {
        return quote == u'\'' ? QStringLiteral("a single-quoted string")
                              : QStringLiteral("a double-quoted string");
    }

    const QString& m_text;
    const char* m_where;
    qsizetype m_pos = 0;
};

std::optional<ParsedStatement::Column> columnNamed(const QString& name)
{
    using Column = ParsedStatement::Column;
    // Names match regardless of case; any other name gives nullopt, which parse reports with the
    // list of known names.
    static const std::pair<QLatin1String, Column> known[] = {
        {QLatin1String("Filename"), Column::Filename},
        {QLatin1String("Path"), Column::Path},
        {QLatin1String("Size"), Column::Size},
        {QLatin1String("Write"), Column::Write},
    };
    for (const auto& [known_name, column] : known)
        if (name.compare(known_name, Qt::CaseInsensitive) == 0)
            return column;
    return std::nullopt;
}

// The argument of SCOPE: "<DEEP|SHALLOW> TRAVERSAL OF "<folder>"".
void parseScope(const QString& argument, ParsedStatement& parsed)
{
    Reader reader(argument, "the SCOPE argument");
    if (reader.keyword(u"DEEP"))
        parsed.deep = true;
    else if (reader.keyword(u"SHALLOW"))
        parsed.deep = false;
    else
        reader.fail(QStringLiteral("expected DEEP or SHALLOW in the SCOPE argument"));
    reader.expectKeyword(u"TRAVERSAL", "in the SCOPE argument");
    reader.expectKeyword(u"OF", "after TRAVERSAL");
    // The argument has already lost its single quotes. For DEEP TRAVERSAL OF "\" this reads the
    // folder \.
    QString folder = reader.quoted(u'"', "the SCOPE folder");
    if (!reader.atEnd())
        reader.fail(QStringLiteral("unexpected text after the SCOPE folder"));
    if (folder.isEmpty())
        reader.fail(QStringLiteral("the SCOPE folder is empty"));
    // "\" (and "/") is the root of every indexed folder.
    if (folder == u"\\" || folder == u"/") {
        parsed.folder.clear();
        return;
    }
    if (!folder.startsWith(u'/'))
        reader.fail(QStringLiteral("the SCOPE folder \"%1\" is not an absolute path").arg(folder));
    // Trailing slashes are dropped, so "/home/a//" becomes "/home/a". The size check keeps a lone
    // "/", although that case has already returned as the root.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    parsed.folder = folder;
}

// Declared ahead because a parenthesised term recurses back to the top of the grammar.
TextCondition parseAnyOf(Reader& reader);

// A phrase in double quotes, a prefix ("repo*": a word character before the
// star), or a parenthesised expression.
TextCondition parseTextTerm(Reader& reader)
{
    if (reader.symbol(u'(')) {
        TextCondition inner = parseAnyOf(reader);
        reader.expectSymbol(u')', "to close the parenthesis in the CONTAINS argument");
        return inner;
    }
    TextCondition term;
    term.words = reader.quoted(u'"', "the CONTAINS phrase");
    // A term becomes a prefix only when a letter or digit comes right before the star. "repo*"
    // gives Prefix "repo", while "*" and "a *" stay phrases that keep the star.
    if (term.words.size() >= 2 && term.words.endsWith(u'*') &&
        term.words.at(term.words.size() - 2).isLetterOrNumber()) {
        term.kind = TextCondition::Kind::Prefix;
        term.words.chop(1);
    }
    return term;
}

// Terms joined by AND and AND NOT; the first is always looked for.
TextCondition parseAllOf(Reader& reader)
{
    TextCondition first = parseTextTerm(reader);
    if (!reader.keyword(u"AND"))
        return first;
    // The first term is moved into an All, and each AND adds another part. For example, "a" AND
    // NOT "b" gives All[a, Not[b]]. NOT is read only after AND, so a Not node can appear only
    // inside an All.
    TextCondition all{TextCondition::Kind::All, {}, {std::move(first)}};
    do {
        if (reader.keyword(u"NOT"))
            all.parts.push_back({TextCondition::Kind::Not, {}, {parseTextTerm(reader)}});
        else
            all.parts.push_back(parseTextTerm(reader));
    } while (reader.keyword(u"AND"));
    return all;
}

TextCondition parseAnyOf(Reader& reader)
{
    TextCondition first = parseAllOf(reader);
    if (!reader.keyword(u"OR"))
        return first;
    // Each side of OR is a whole AND chain. For example, "a" AND "b" OR "c" gives Any[All[a, b],
    // c].
    TextCondition any{TextCondition::Kind::Any, {}, {std::move(first)}};
    do
        any.parts.push_back(parseAllOf(reader));
    while (reader.keyword(u"OR"));
    return any;
}

// "( [Filename ,] '<argument>' )" after CONTAINS.
TextCondition parseContains(Reader& reader)
{
    reader.expectSymbol(u'(', "after CONTAINS");
    bool nameOnly = false;
    // An argument opens with a single quote. Anything else must be the column Filename followed by
    // a comma, which limits the search to file names.
    if (!reader.atSymbol(u'\'')) {
        const QString column = reader.word();
        if (column.compare(QLatin1String("Filename"), Qt::CaseInsensitive) != 0)
            reader.fail(QStringLiteral("CONTAINS looks in the text, or with Filename in the name "
                                       "only; \"%1\" is neither")
                            .arg(column));
        reader.expectSymbol(u',', "after the CONTAINS column");
        nameOnly = true;
    }
    const QString argument = reader.quoted(u'\'', "the CONTAINS argument");
    reader.expectSymbol(u')', "after the CONTAINS argument");
    // Inner text left over after the expression counts as an error, so a stray word inside the
    // quotes is caught.
    Reader inner(argument, "the CONTAINS argument");
    TextCondition text = parseAnyOf(inner);
    if (!inner.atEnd())
        inner.fail(QStringLiteral("unexpected text after the CONTAINS phrase"));
    text.nameOnly = nameOnly;
    return text;
}

bool isDate(const QString& text)
{
    // Either form is accepted; QDateTime rejects impossible dates such as 2024-02-30.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid() ||
           QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

FileCondition parseFileCondition(Reader& reader)
{
    using Field = FileCondition::Field;
    FileCondition condition;
    // A parenthesised list joins conditions by OR and may nest. A list of one collapses to that
    // condition, so (Size > 5) is a plain Size condition.
    if (reader.symbol(u'(')) {
        condition.field = Field::Any;
        do
            condition.anyOf.push_back(parseFileCondition(reader));
        while (reader.keyword(u"OR"));
        reader.expectSymbol(u')', "to close the parenthesis of the conditions");
        return condition.anyOf.size() == 1 ? condition.anyOf.front() : condition;
    }
    const QString name = reader.word();
    // Filename accepts only LIKE, and its pattern is kept as written. Like is never produced by
    // comparison().
    if (name.compare(QLatin1String("Filename"), Qt::CaseInsensitive) == 0) {
        condition.field = Field::Filename;
        condition.compare = FileCondition::Compare::Like;
        reader.expectKeyword(u"LIKE", "after Filename");
        condition.text = reader.quoted(u'\'', "the LIKE pattern");
        return condition;
    }
    if (name.compare(QLatin1String("Size"), Qt::CaseInsensitive) == 0)
        condition.field = Field::Size;
    else if (name.compare(QLatin1String("Write"), Qt::CaseInsensitive) == 0)
        condition.field = Field::Write;
    else
        reader.fail(QStringLiteral("expected CONTAINS or a condition on Size, Write or Filename"));
    const std::optional<FileCondition::Compare> compare = reader.comparison();
    if (!compare)
        reader.fail(QStringLiteral("expected <, <=, >, >= or = after %1").arg(name));
    condition.compare = *compare;
    if (condition.field == Field::Size) {
        condition.number = reader.number("Size");
    } else {
        condition.text = reader.quoted(u'\'', "the Write value");
        if (!isDate(condition.text))
            reader.fail(QStringLiteral("the Write value \"%1\" is not a date "
                                       "(YYYY-MM-DD or YYYY-MM-DD HH:MM:SS)")
                            .arg(condition.text));
    }
    return condition;
}

} // namespace

ParsedStatement StatementParser::parse(const QString& statement)
{
    ParsedStatement parsed;
    Reader reader(statement, "the statement");
    // The SELECT list needs at least one known column. Each column keeps its name as written next
    // to its enum value.
    reader.expectKeyword(u"SELECT", "at the start");
    do {
        const QString name = reader.word();
        if (name.isEmpty())
            reader.fail(QStringLiteral("expected a column name"));
        const auto column = columnNamed(name);
        if (!column)
            reader.fail(QStringLiteral("unknown column \"%1\" (known: Filename, Path, Size, Write)")
                            .arg(name));
        parsed.columnNames.append(name);
        parsed.columns.push_back(*column);
    } while (reader.symbol(u','));

    reader.expectKeyword(u"FROM", "after the column list");
    reader.expectKeyword(u"SCOPE", "after FROM");
    reader.expectSymbol(u'(', "after SCOPE");
    // The SCOPE argument is unquoted here and then handed to parseScope, which uses a Reader of
    // its own.
    parseScope(reader.quoted(u'\'', "the SCOPE argument"), parsed);
    reader.expectSymbol(u')', "after the SCOPE argument");

    reader.expectKeyword(u"WHERE", "after SCOPE(...)");
    reader.expectKeyword(u"CONTAINS", "after WHERE");
    TextCondition first = parseContains(reader);
    // phrase is set only when the first CONTAINS is one plain phrase over the text, not the name.
    if (first.kind == TextCondition::Kind::Phrase && !first.nameOnly)
        parsed.phrase = first.words;
    // Every CONTAINS, including the first, goes into one All, so later AND CONTAINS parts sit
    // beside it.
    parsed.text = {TextCondition::Kind::All, {}, {std::move(first)}};
    bool more = false;
    while (reader.keyword(u"AND")) {
        more = true;
        // NOT must be followed by CONTAINS. Otherwise a condition on Size, Write or Filename is
        // read, and all of these must hold.
        const bool excluded = reader.keyword(u"NOT");
        if (reader.keyword(u"CONTAINS")) {
            TextCondition text = parseContains(reader);
            if (excluded)
                text = {TextCondition::Kind::Not, {}, {std::move(text)}};
            parsed.text.parts.push_back(std::move(text));
        } else if (excluded) {
            reader.fail(QStringLiteral("expected CONTAINS after AND NOT"));
        } else {
            parsed.files.push_back(parseFileCondition(reader));
        }
    }
    if (!reader.atEnd())
        reader.fail(more ? QStringLiteral("unexpected text after the conditions")
                         : QStringLiteral("unexpected text after CONTAINS(...)"));
    // True only for a statement with no AND and a first CONTAINS that is one phrase over the text.
    parsed.plainPhrase = !more && !parsed.text.parts.front().nameOnly &&
                         parsed.text.parts.front().kind == TextCondition::Kind::Phrase;
    return parsed;
}

bool StatementParser::isWordCharacter(QChar c)
{
    // The high half of a surrogate pair counts, so a letter beyond 16 bits is recognised by its
    // first unit.
    return c.isLetterOrNumber() || c.isMark() || c.isHighSurrogate() ||
           c.category() == QChar::Other_PrivateUse;
}

bool StatementParser::hasWordCharacter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), isWordCharacter);
}
