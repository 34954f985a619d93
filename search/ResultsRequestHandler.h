#pragma once

#include "search/IndexQuery.h"
#include "search/ResultPages.h"
#include "search/ResultsTable.h"
#include "search/SearchState.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class SidebarServices;
class WeatherPages;

// One HTTP request as the results server received it.
struct ResultsRequest
{
    QString peer;
    int peerPort = 0;
    // The raw request target: path and query, still percent-encoded.
    QByteArray target;
    QByteArray host;
    // What a browser says of the page that made the request.
    QByteArray secFetchSite;
    QByteArray origin;
    QByteArray referer;
    // A form body; read when its type is application/x-www-form-urlencoded.
    QByteArray body;
    QByteArray contentType;
};

struct ResultsAnswer
{
    int status = 200;
    QByteArray contentType = "text/html; charset=UTF-8";
    QByteArray body;
};

// Answers the results server's requests: pictures of the images folder,
// opening a hit or its folder, the results page, the error page and the
// search tips. Callable from any
// thread; results requests run one at a time.
class ResultsRequestHandler
{
public:
    // Whether the connection from a peer address and port to our server's
    // port was made by the user this program runs as.
    using PeerCheck = std::function<bool(const QString& address, int port, int serverPort)>;
    // By default the kernel tells.
    static bool connectionIsOurUsers(const QString& address, int port, int serverPort);

    ResultsRequestHandler(IndexQuery query, ResultPages pages, SidebarServices& services,
                          QString imagesFolder, PeerCheck peerIsOurUser = &connectionIsOurUsers);
    ~ResultsRequestHandler();

    // The forecast page and its pictures; set before the server starts.
    void setWeatherPages(std::unique_ptr<WeatherPages> pages);

    ResultsAnswer SeverCommandGet(const ResultsRequest& request);

    // The port that addresses must name in their Host header.
    void setPort(int port) { m_port = port; }
    void setPagesPer(int pagesPer) { m_pagesPer = pagesPer; }

    static constexpr char kAccessDenied[] = "<h3 color=\"red\"> Access Denied </h3>";
    static constexpr char kDefaultBody[] = "<HTML><BODY><B>200 OK</B></BODY></HTML>\r\n";

private:
    bool hostIsOurs(const QByteArray& host) const;
    bool isOurOrigin(const QByteArray& origin) const;
    bool fromAnotherSite(const ResultsRequest& request) const;
    ResultsAnswer picture(const QString& path) const;
    ResultsAnswer results(const ResultsRequest& request);
    // Whether a link may open this hit (or its folder): it carries our token
    // and names a file of the current results.
    bool mayOpen(const QByteArray& nativePath, const QString& token) const;

    IndexQuery m_query;
    ResultPages m_pages;
    SidebarServices& m_services;
    QString m_imagesFolder;
    PeerCheck m_peerIsOurUser;
    std::unique_ptr<WeatherPages> m_weatherPages;
    std::atomic<int> m_port{4775};
    std::atomic<int> m_pagesPer{15};

    // Guards the search state and the results table: one results request at a time.
    std::mutex m_mutex;
    ResultsTable m_table;
    SearchState m_state;
};
