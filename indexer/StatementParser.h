#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What the full text of a file must hold: one CONTAINS argument, or several
// joined by AND, as a tree.
struct TextCondition
{
    enum class Kind
    {
        Phrase, // words next to each other, in order
        Prefix, // a phrase whose last word may go on ("repo*")
        All,    // every part (a Not part: must not hold)
        Any,    // one part at least
        Not,    // the one part must not hold; only inside All
    };
    Kind kind = Kind::Phrase;
    QString words;                    // Phrase and Prefix, without the star
    std::vector<TextCondition> parts; // All, Any, Not
    bool nameOnly = false;            // CONTAINS(Filename, ...): in the file name only
};

// A condition on a file's row: Size or Write compared with a value, or
// Filename LIKE a pattern; or any of several (a parenthesised OR).
struct FileCondition
{
    enum class Field
    {
        Size,
        Write,
        Filename,
        Any,
    };
    enum class Compare
    {
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Equal,
        Like,
    };
    Field field = Field::Size;
    Compare compare = Compare::Equal;
    qint64 number = 0; // Size: bytes
    QString text;      // Write: "YYYY-MM-DD[ HH:MM:SS]" local time; Filename: a LIKE pattern
    std::vector<FileCondition> anyOf; // Field::Any
};

// The parts of a desktop-search statement:
//   SELECT Filename, Size, Write, Path
//   FROM SCOPE('DEEP TRAVERSAL OF "\"')
//   WHERE CONTAINS('"phrase"')
// and its extended forms: a CONTAINS argument of phrases ("a b"), prefixes
// ("c*"), AND, OR, AND NOT and parentheses; CONTAINS(Filename, '...') for the
// file name only; further conditions joined by AND [NOT] CONTAINS(...),
// Size or Write compared (<, <=, >, >=, =) with a number or a quoted date,
// Filename LIKE '%.pdf', or such conditions in parentheses joined by OR.
// Keywords and column names are matched without regard to case; any white
// space (line breaks too) separates the tokens.
struct ParsedStatement
{
    enum class Column
    {
        Filename,
        Path,
        Size,
        Write
    };
    QStringList columnNames; // as written in the SELECT list
    std::vector<Column> columns;
    QString folder; // empty: the whole catalogue
    bool deep = true;
    // The first CONTAINS argument when it is one plain phrase, the desktop
    // search's own statement; empty otherwise.
    QString phrase;
    bool plainPhrase = false;
    TextCondition text;               // every CONTAINS, as one All
    std::vector<FileCondition> files; // every other condition, all must hold
};

namespace StatementParser {

// Throws StatementError naming what is wrong and where.
ParsedStatement parse(const QString& statement);

// Whether c belongs to a word as typed text holds it: a letter, digit or
// mark, the first half of a character beyond 16 bits, or a private-use one.
bool isWordCharacter(QChar c);
// Whether text holds any such character: a phrase without one finds nothing.
bool hasWordCharacter(QStringView text);

} // namespace StatementParser
