#pragma once

#include <QByteArray>
#include <QDateTime>

// The caching MET Norway's terms ask for: no request before the answer's
// Expires, and then one carrying If-Modified-Since with exactly the text of
// the answer's Last-Modified, so that an unchanged forecast costs a 304.
namespace HttpCaching {

// However far a server's Expires lies ahead, a cached answer is asked for
// again after this long: a broken header never freezes the weather.
constexpr qint64 kLongestFreshSeconds = 3 * 3600;

// An HTTP date ("Tue, 15 Nov 1994 08:12:31 GMT"); invalid for anything else
// ("0", "-1", an empty header), which HTTP reads as already expired.
QDateTime parseDate(const QByteArray& text);

// True while an answer fetched at fetched with these Expires may be shown
// without asking the server.
bool isFresh(const QDateTime& expires, const QDateTime& fetched, const QDateTime& now);

} // namespace HttpCaching
