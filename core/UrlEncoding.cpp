#include "core/UrlEncoding.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>

namespace UrlEncoding {
namespace {

enum class Part
{
    Path,
    Query
};

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

QByteArray encodePart(const QByteArray& bytes, Part part)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray special =
        part == Part::Path ? QByteArrayLiteral("*#%<>+ []") : QByteArrayLiteral("*#%<> []");
    const int lowest = part == Part::Path ? 32 : 33;
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // An escape already in the address (non-ASCII article addresses carry
        // them) stays one; only a lone "%" is a character to encode.
        if (c == '%' && i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1)) &&
            isHexDigit(bytes.at(i + 2))) {
            out += bytes.mid(i, 3);
            i += 2;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        // Every byte from 127 up is encoded: a raw DEL or a lone UTF-8 byte is
        // no valid address character.
        if (byte < lowest || byte > 126 || special.contains(c)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// user info, host and port as they are, but a host name of other letters than
// ASCII in its ACE form, which every browser and opener takes.
QByteArray authorityOf(const QByteArray& authority)
{
    const auto nonAscii = [](char c) {
        return static_cast<unsigned char>(c) > 127;
    };
    if (std::none_of(authority.begin(), authority.end(), nonAscii))
        return authority;
    const qsizetype hostStart = authority.lastIndexOf('@') + 1;
    qsizetype hostEnd = authority.lastIndexOf(':');
    if (hostEnd < hostStart)
        hostEnd = authority.size();
    const QByteArray ace =
        QUrl::toAce(QString::fromUtf8(authority.mid(hostStart, hostEnd - hostStart)));
    if (ace.isEmpty()) // not a valid international name: left as it was written
        return authority;
    return authority.left(hostStart) + ace + authority.mid(hostEnd);
}

} // namespace

QString encodeWebAddress(const QString& address)
{
    QByteArray text = address.toUtf8();
    text.replace('\\', '/');
    const qsizetype fragment = text.indexOf('#');
    if (fragment >= 0)
        text.truncate(fragment);

    const qsizetype schemeEnd = text.indexOf("://");
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype queryStart = text.indexOf('?', authorityStart);
    const qsizetype pathStart = [&] {
        const qsizetype slash = text.indexOf('/', authorityStart);
        return slash >= 0 && (queryStart < 0 || slash < queryStart) ? slash
               : queryStart >= 0                                    ? queryStart
                                                                    : text.size();
    }();
    if (queryStart < 0)
        queryStart = text.size();

    QByteArray out = text.left(authorityStart); // the protocol as it is
    out += authorityOf(text.mid(authorityStart, pathStart - authorityStart));
    out += encodePart(text.mid(pathStart, queryStart - pathStart), Part::Path);
    if (queryStart < text.size()) {
        out += '?';
        out += encodePart(text.mid(queryStart + 1), Part::Query);
    }
    return QString::fromUtf8(out);
}

QString addressToOpen(const QString& address)
{
    if (address.contains(QLatin1String("://127")))
        return address;
    if (address.contains(QLatin1String("://")))
        return encodeWebAddress(address);
    return address;
}

} // namespace UrlEncoding
