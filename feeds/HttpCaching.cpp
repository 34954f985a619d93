#include "feeds/HttpCaching.h"

#include <QString>

namespace HttpCaching {

QDateTime parseDate(const QByteArray& text)
{
    // Qt reads RFC 2822 dates with a numeric zone; HTTP dates always say GMT.
    QString date = QString::fromLatin1(text).trimmed();
    if (date.endsWith(QLatin1String(" GMT")) || date.endsWith(QLatin1String(" UTC")))
        date = date.chopped(4) + QStringLiteral(" +0000");
    const QDateTime time = QDateTime::fromString(date, Qt::RFC2822Date);
    return time.isValid() ? time.toUTC() : QDateTime();
}

bool isFresh(const QDateTime& expires, const QDateTime& fetched, const QDateTime& now)
{
    if (!expires.isValid() || !fetched.isValid() || now < fetched)
        return false; // a clock set back: ask
    return now < expires && fetched.secsTo(now) < kLongestFreshSeconds;
}

} // namespace HttpCaching
