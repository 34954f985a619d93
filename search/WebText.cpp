#include "search/WebText.h"

#include <QUrl>

#include <algorithm>

namespace WebText {

QString htmlEscape(const QString& text)
{
    const auto isSpecial = [](QChar c) {
        return c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'';
    };
    const auto first = std::find_if(text.cbegin(), text.cend(), isSpecial);
    // Most names and paths hold none: the text itself, not a copy.
    if (first == text.cend())
        return text;
    QString out;
    out.reserve(text.size() + text.size() / 8);
    out.append(text.constData(), first - text.cbegin());
    for (auto it = first; it != text.cend(); ++it) {
        switch (it->unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += *it;
        }
    }
    return out;
}

QString encodeLinkValue(const QString& value, bool keepSlash)
{
    return encodeLinkValue(value.toUtf8(), keepSlash);
}

QString encodeLinkValue(const QByteArray& bytes, bool keepSlash)
{
    return QString::fromLatin1(
        bytes.toPercentEncoding(keepSlash ? QByteArrayLiteral("/") : QByteArray()));
}

QString desktopSearchAddress(const QString& text)
{
    return QLatin1String(kResultsPrefix) + QLatin1String("?s=relevancy&p=0&q=") +
           encodeLinkValue(text);
}

QString vendorSearchAddress(const QString& text)
{
    // A typed "%" is a character to search for; the encoder keeps escapes as
    // they are, so it must not meet one that the user never wrote.
    QString searched = text;
    searched.replace(QLatin1Char('%'), QLatin1String("%25"));
    return QLatin1String(kVendorSite) + QLatin1String("/search.php?q=") + searched +
           QLatin1String("&c=1&r=1&it=1&wes=0");
}

} // namespace WebText
