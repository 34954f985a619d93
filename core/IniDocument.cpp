/*
 * Parses INI bytes into a list of lines, each tagged as a section header, a key entry or other
 * text, and keeps every line's original text. Lookups scan that list in order: findSection gives
 * the first matching header and sectionEnd the next one, and value, setValue and removeValue work
 * only inside that range. serialize writes the texts back in order. The typed readers and writers
 * add quoting, length, integer and boolean rules on top of value and setValue.
 */
#include "core/IniDocument.h"

#include <QStringConverter>
#include <QStringList>

#include <algorithm>

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // A lone CR ends a line too, as a value is always written on one line:
    // kept inside a value, it would come back as a blank after the next save.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    IniDocument document;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // The split leaves one empty piece after a final line break.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        document.m_lines.push_back(parseLine(line));
    }
    return document;
}

IniDocument::Line IniDocument::parseLine(const QString& text)
{
    Line line;
    line.text = text;
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        // close > 0 accepts [] as a section with an empty name. A line that starts with [ but has
        // no ] stays Other, and any text after ] is ignored.
        if (close > 0) {
            line.kind = Kind::Section;
            line.name = trimmed.mid(1, close - 1).trimmed();
        }
        return line;
    }
    if (trimmed.startsWith(QLatin1Char(';')))
        return line;
    // The = is searched for in the untrimmed line, so a key may have blanks around it; a line such
    // as " =x" has an empty key and stays Other.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals > 0) {
        const QString key = text.left(equals).trimmed();
        if (!key.isEmpty()) {
            line.kind = Kind::Entry;
            line.name = key;
        }
    }
    return line;
}

int IniDocument::findSection(const QString& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        // Only the first matching header counts: entries under a later header of the same name are
        // never seen by value, setValue or removeValue.
        if (line.kind == Kind::Section && line.name.compare(section, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int IniDocument::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < static_cast<int>(m_lines.size()) && m_lines[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == Kind::Entry && line.name.compare(key, Qt::CaseInsensitive) == 0)
            return line.text.mid(line.text.indexOf(QLatin1Char('=')) + 1).trimmed();
    }
    return std::nullopt;
}

void IniDocument::removeValue(const QString& section, const QString& key)
{
    const int header = findSection(section);
    if (header < 0)
        return;
    const auto first = m_lines.begin() + header + 1;
    const auto last = m_lines.begin() + sectionEnd(header);
    // remove_if packs the kept lines to the front of [first, last) and erase drops the leftover
    // tail, so lines outside this section keep their order.
    m_lines.erase(std::remove_if(first, last,
                                 [&](const Line& line) {
                                     return line.kind == Kind::Entry &&
                                            line.name.compare(key, Qt::CaseInsensitive) == 0;
                                 }),
                  last);
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    QString flat = value;
    // CRLF is replaced first, so a CR followed by LF becomes one blank, not two.
    flat.replace(QLatin1String("\r\n"), QLatin1String(" "));
    flat.replace(QLatin1Char('\r'), QLatin1Char(' '));
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));

    const int header = findSection(section);
    if (header < 0) {
        // A new section goes to the end, set off from what is above by a blank line.
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty())
            m_lines.push_back(parseLine(QString()));
        m_lines.push_back(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(parseLine(key + QLatin1Char('=') + flat));
        return;
    }
    const int end = sectionEnd(header);
    // lastContent starts at the header, so an empty section gets the key right below it, and
    // trailing blank lines stay between the new key and the next section.
    int lastContent = header;
    for (int i = header + 1; i < end; ++i) {
        Line& line = m_lines[i];
        if (line.kind == Kind::Entry && line.name.compare(key, Qt::CaseInsensitive) == 0) {
            // The key keeps its spelling as written, but any blanks around = in the old line are
            // lost.
            line.text = line.name + QLatin1Char('=') + flat;
            return;
        }
        if (!line.text.trimmed().isEmpty())
            lastContent = i;
    }
    // A new key follows the section's last non-blank line.
    m_lines.insert(m_lines.begin() + lastContent + 1, parseLine(key + QLatin1Char('=') + flat));
}

QByteArray IniDocument::serialize() const
{
    QByteArray out;
    for (const Line& line : m_lines) {
        // Every line, the last one included, ends in LF, which matches parse dropping the empty
        // piece after a final break, so parsing and then serializing is stable.
        out += line.text.toUtf8();
        out += '\n';
    }
    return out;
}

namespace {

// Cuts after count Unicode characters, never inside a surrogate pair.
QString leftCodePoints(const QString& text, int count)
{
    qsizetype i = 0;
    // A high surrogate followed by a low one counts as one character, and a lone surrogate counts
    // as one on its own.
    for (int taken = 0; i < text.size() && taken < count; ++taken)
        i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                                : 1;
    return text.left(i);
}

} // namespace

QString IniDocument::readString(const QString& section, const QString& key,
                                const QString& fallback) const
{
    const std::optional<QString> raw = value(section, key);
    if (!raw)
        return fallback;
    QString text = *raw;
    // Only one matching pair is stripped, so a value wrapped in two pairs keeps the inner pair,
    // and a single quote character alone is kept.
    if (text.size() >= 2 &&
        (text.front() == QLatin1Char('"') || text.front() == QLatin1Char('\'')) &&
        text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    return leftCodePoints(text, kMaxStringLength);
}

std::optional<int> IniDocument::parseInteger(const QString& text)
{
    bool ok = false;
    // 0x alone falls to the decimal branch and fails there; a leading sign, as in -0x10, also goes
    // to the decimal branch and fails.
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        const QStringView digits = QStringView(text).mid(2);
        // Hexadecimal covers the full 32 bits; the upper half reads as negative.
        if (digits.size() > 8 || digits.front() == QLatin1Char('+') ||
            digits.front() == QLatin1Char('-'))
            return std::nullopt;
        // Example: 0xFFFFFFFF reads as 4294967295 and casts to -1; more than eight digits are
        // refused rather than wrapped.
        const uint value = digits.toUInt(&ok, 16);
        return ok ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
    }
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int IniDocument::readInteger(const QString& section, const QString& key, int fallback) const
{
    // The empty fallback makes a missing key and an unparsable one the same case, and both end at
    // value_or. Quotes are stripped first, so a quoted 12 reads as 12.
    return parseInteger(readString(section, key, QString())).value_or(fallback);
}

bool IniDocument::readBool(const QString& section, const QString& key, bool fallback) const
{
    // Text such as yes is not a number and gives fallback, while 2 or -1 is true.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniDocument::writeString(const QString& section, const QString& key, const QString& value)
{
    const bool enclosedInQuotes =
        value.size() >= 2 &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front();
    // Example: a value with a leading blank is written inside quotes; reading trims outside the
    // quotes, strips them and returns the blank intact. Line breaks are still turned into blanks
    // by setValue.
    if (enclosedInQuotes || value.trimmed().size() != value.size())
        setValue(section, key, QLatin1Char('"') + value + QLatin1Char('"'));
    else
        setValue(section, key, value);
}

void IniDocument::writeInteger(const QString& section, const QString& key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniDocument::writeBool(const QString& section, const QString& key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
