/*
 * Parses template lines once into alternating text runs and tag names, then fills the tags by
 * calling a handler for each one. fromResource reads the resource, drops CRs and a trailing empty
 * line, and passes the lines to the constructor. content joins the pieces in order, reserving the
 * counted text size first.
 */
#include "search/PageTemplate.h"

#include <QFile>

#include <stdexcept>
#include <utility>

PageTemplate PageTemplate::fromResource(const QString& name)
{
    QFile file(QStringLiteral(":/pages/%1.html").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("page template " + name.toStdString() + " is missing");
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start another.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return PageTemplate(lines);
}

PageTemplate::PageTemplate(const QStringList& lines)
{
    QString text;
    const auto addText = [&] {
        // m_textSize counts only literal text, so the reserve in content is a lower bound once the
        // tags expand.
        m_textSize += text.size();
        if (!text.isEmpty())
            m_pieces.push_back(Piece{std::exchange(text, QString()), false});
    };
    for (const QString& line : lines) {
        qsizetype from = 0;
        for (;;) {
            const qsizetype open = line.indexOf(QLatin1String("<#"), from);
            const qsizetype close = open < 0 ? -1 : line.indexOf(QLatin1Char('>'), open + 2);
            // No complete tag is left, either because there is no "<#" or no ">" after it. The
            // rest of the line is then text, so an unclosed "<#" is copied as it is.
            if (close < 0) {
                text += QStringView(line).mid(from);
                break;
            }
            text += QStringView(line).mid(from, open - from);
            QStringView tag = QStringView(line).mid(open + 2, close - open - 2);
            // Example: "<#title class=x>" yields the name "title".
            const qsizetype blank = tag.indexOf(QLatin1Char(' '));
            if (blank >= 0)
                tag = tag.left(blank);
            addText();
            m_pieces.push_back(Piece{tag.toString(), true});
            from = close + 1;
        }
        // The line break is added to the current run, so text spanning several lines stays one
        // piece until the next tag.
        text += QLatin1String("\r\n");
    }
    addText();
}

QString PageTemplate::content(const TagHandler& handler) const
{
    QString out;
    out.reserve(m_textSize);
    for (const Piece& piece : m_pieces) {
        if (piece.isTag)
            out += handler(piece.text);
        else
            out += piece.text;
    }
    return out;
}
