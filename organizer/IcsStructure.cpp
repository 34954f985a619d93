/*
 * Checks, without parsing, that a file's BEGIN and END lines nest properly and that it opens a
 * VCALENDAR. Lines are split on newlines and folded continuations are joined. Each logical line is
 * examined only once the next one starts, and open names wait on a stack with the line they began
 * on. The first fault found is the one reported.
 */
#include "organizer/IcsStructure.h"

#include <QByteArrayView>

#include <algorithm>
#include <vector>

namespace IcsStructure {

QString error(const QByteArray& bytes)
{
    struct Open
    {
        QByteArray name;
        int line;
    };
    std::vector<Open> open;
    bool sawCalendar = false;
    QString error;
    QByteArray logical;
    int logicalLine = 0;
    // Names and values are trimmed and upper-cased, so end:vevent closes BEGIN:VEVENT. Lines
    // without a colon are ignored, and once an error is set later lines change nothing.
    const auto examine = [&] {
        const qsizetype colon = logical.indexOf(':');
        if (colon < 0 || !error.isEmpty())
            return;
        const QByteArray name = logical.left(colon).trimmed().toUpper();
        const QByteArray value = logical.mid(colon + 1).trimmed().toUpper();
        if (name == "BEGIN") {
            sawCalendar = sawCalendar || value == "VCALENDAR";
            open.push_back({value, logicalLine});
        } else if (name == "END") {
            if (open.empty() || open.back().name != value)
                error = open.empty()
                            ? QStringLiteral("The file is damaged: END:%1 in line %2 closes "
                                             "nothing.")
                                  .arg(QString::fromUtf8(value))
                                  .arg(logicalLine)
                            : QStringLiteral("The file is damaged: END:%1 in line %2 closes "
                                             "BEGIN:%3 of line %4.")
                                  .arg(QString::fromUtf8(value))
                                  .arg(logicalLine)
                                  .arg(QString::fromUtf8(open.back().name))
                                  .arg(open.back().line);
            else
                open.pop_back();
        }
    };
    int lineNumber = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line(bytes.constData() + from, end - from);
        from = end + 1;
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        // A folded line goes on after one blank or tab; only the start of a
        // line can be BEGIN or END, so a few characters are enough.
        if (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t')) {
            // Folds are added only while the line is under 96 bytes, so a long folded value stays
            // cheap.
            if (logical.size() < 96)
                logical += line.sliced(1).first(std::min<qsizetype>(96, line.size() - 1));
            continue;
        }
        // The finished previous line is examined before the new one replaces it; logicalLine keeps
        // the number of its first physical line.
        examine();
        logical = line.first(std::min<qsizetype>(96, line.size())).toByteArray();
        logicalLine = lineNumber;
    }
    // The last line has no following line to trigger its examination.
    examine();
    // A nesting fault wins over a missing calendar or an unclosed component; the unclosed one
    // named is the innermost.
    if (!error.isEmpty())
        return error;
    if (!sawCalendar)
        return QStringLiteral("The file is not an iCalendar calendar: it has no "
                              "BEGIN:VCALENDAR.");
    if (!open.empty())
        return QStringLiteral("The file is cut short: BEGIN:%1 in line %2 is never closed by "
                              "END:%1.")
            .arg(QString::fromUtf8(open.back().name))
            .arg(open.back().line);
    return QString();
}

} // namespace IcsStructure
