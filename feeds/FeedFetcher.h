#pragma once

#include <QByteArray>
#include <QString>

// A download that may be answered "not modified" (HTTP conditional request).
struct FetchRequest
{
    QString url;
    // Sent as If-Modified-Since when not empty: exactly the Last-Modified text
    // of the answer the caller keeps.
    QByteArray ifModifiedSince;
};

struct FetchAnswer
{
    int status = 200;
    QByteArray body;
    // The caching headers of the final answer, as the server wrote them.
    QByteArray expires;
    QByteArray lastModified;

    bool notModified() const { return status == 304; }
};

// What a feed run needs of the network: the connectivity probe and a bounded
// download. Tests substitute their own.
class FeedFetcher
{
public:
    virtual ~FeedFetcher() = default;
    // True when the probe target accepts a connection in time; never throws.
    virtual bool InternetAvailable() = 0;
    // The body of a successful answer; throws FeedError on any failure.
    virtual QByteArray download(const QString& url) = 0;
    // A successful answer (2xx, or 304 to a conditional request) with its
    // status and caching headers; throws FeedError on any failure.
    virtual FetchAnswer fetch(const FetchRequest& request)
    {
        FetchAnswer answer;
        answer.body = download(request.url);
        return answer;
    }
};

// Every request names the program and where to reach its makers, as public
// services ask (MET Norway refuses anonymous clients).
inline constexpr char kUserAgent[] = "LanternflyDesktop/0.1 +http://www.lanternfly-desktop.com";
