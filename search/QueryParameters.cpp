/*
 * Parses URL-encoded name=value pairs into an ordered list and looks them up. append splits the
 * input at '&', skips empty pieces and runs decode on both halves. Names become UTF-8 text, while
 * values stay bytes for bytes and value to interpret.
 */
#include "search/QueryParameters.h"

#include <QList>

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QByteArray QueryParameters::decode(QByteArray piece, bool plusIsBlank)
{
    if (plusIsBlank)
        piece.replace('+', ' ');
    QByteArray out;
    out.reserve(piece.size());
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const char c = piece.at(i);
        // Needs two more bytes after the '%'. A '%' in either of the last two positions is kept as
        // it is, and so is one followed by non-hex such as "%zz".
        if (c == '%' && i + 2 < piece.size()) {
            const int high = hexValue(piece.at(i + 1));
            const int low = hexValue(piece.at(i + 2));
            if (high >= 0 && low >= 0) {
                // Example: "%2F" gives 2*16+15 = 47, the byte '/'.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void QueryParameters::append(const QByteArray& encoded)
{
    for (const QByteArray& piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        // A piece without '=' is a name with an empty value.
        const QByteArray name = equals < 0 ? piece : piece.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : piece.mid(equals + 1);
        m_pairs.emplace_back(QString::fromUtf8(decode(name, true)), decode(value, true));
    }
}

QString QueryParameters::value(QStringView name) const
{
    return QString::fromUtf8(bytes(name));
}

QByteArray QueryParameters::bytes(QStringView name) const
{
    for (const auto& [key, value] : m_pairs) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}
