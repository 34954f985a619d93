#include "search/ResultsRequestHandler.h"

#include "core/SidebarServices.h"
#include "platform/TcpSocketTable.h"
#include "search/QueryParameters.h"
#include "search/SearchLog.h"
#include "search/WeatherPages.h"
#include "search/WebText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace {

// Pictures and style sheets are small; anything bigger is not ours.
constexpr qint64 kMaxPictureBytes = 16 * 1024 * 1024;

class RequestError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

ResultsAnswer html(QByteArray body, int status = 200)
{
    ResultsAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

QByteArray contentTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("ico"))
        return "image/x-icon";
    if (suffix == QLatin1String("svg"))
        return "image/svg+xml";
    if (suffix == QLatin1String("css"))
        return "text/css; charset=UTF-8";
    return "application/octet-stream";
}

[[noreturn]] void cannotOpen(const QString& path, int error)
{
    throw RequestError(QStringLiteral("Cannot open file \"%1\". %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(error)))
                           .toStdString());
}

// Optional sign and decimal digits within 32 bits; anything else is refused.
int toInteger(const QString& text)
{
    bool ok = false;
    const bool plainDigits =
        !text.isEmpty() &&
        std::all_of(
            text.begin() + (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+')),
            text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    const int value = plainDigits ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw RequestError(
            QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

bool isSortKey(const QString& key)
{
    for (const char* known : {"relevancy", "filename", "path", "size", "date"}) {
        if (key == QLatin1String(known))
            return true;
    }
    return false;
}

} // namespace

ResultsRequestHandler::ResultsRequestHandler(IndexQuery query, ResultPages pages,
                                             SidebarServices& services, QString imagesFolder,
                                             PeerCheck peerIsOurUser)
    : m_query(std::move(query)), m_pages(std::move(pages)), m_services(services),
      m_imagesFolder(std::move(imagesFolder)), m_peerIsOurUser(std::move(peerIsOurUser))
{}

ResultsRequestHandler::~ResultsRequestHandler() = default;

void ResultsRequestHandler::setWeatherPages(std::unique_ptr<WeatherPages> pages)
{
    m_weatherPages = std::move(pages);
}

bool ResultsRequestHandler::connectionIsOurUsers(const QString& address, int port, int serverPort)
{
    using TcpSocketTable::KernelAnswer;
    const auto peer = TcpSocketTable::Endpoint::fromText(address, port);
    const auto server = TcpSocketTable::Endpoint::fromText(QStringLiteral("127.0.0.1"), serverPort);
    if (!peer || !server)
        return false;
    std::optional<unsigned> owner;
    const KernelAnswer answer = TcpSocketTable::askKernel(*peer, *server);
    if (answer.result == KernelAnswer::Owner) {
        owner = answer.uid;
    } else if (answer.result == KernelAnswer::Unsupported) {
        const auto tables = TcpSocketTable::readTables();
        if (!tables) {
            // Nothing to tell users apart by (a /proc hidden from us): serving
            // on as before beats locking the user out of their own results.
            static std::once_flag told;
            std::call_once(told, [] {
                qCWarning(lcSearch) << "cannot ask the kernel who made a connection: those of "
                                       "other users of this computer are not told apart";
            });
            return true;
        }
        owner = TcpSocketTable::ownerOf(*tables, *peer);
    }
    if (owner && *owner == geteuid())
        return true;
    const QString whose = owner ? QStringLiteral("of user %1").arg(owner.value_or(0))
                                : QStringLiteral("of no known socket");
    qCInfo(lcSearch).noquote() << "refused a connection from"
                               << QStringLiteral("%1:%2").arg(address).arg(port) << whose;
    return false;
}

bool ResultsRequestHandler::hostIsOurs(const QByteArray& host) const
{
    // Names other than these reach us only through a rebinding DNS name.
    const QByteArray port = ':' + QByteArray::number(m_port.load());
    const QByteArray name = host.trimmed().toLower();
    return name == "127.0.0.1" + port || name == "localhost" + port;
}

bool ResultsRequestHandler::isOurOrigin(const QByteArray& origin) const
{
    // "http://127.0.0.1:4775" or a page address starting with it.
    const QByteArray text = origin.trimmed();
    if (!text.toLower().startsWith("http://"))
        return false;
    const qsizetype end = text.indexOf('/', 7);
    return hostIsOurs(text.mid(7, end < 0 ? -1 : end - 7));
}

bool ResultsRequestHandler::fromAnotherSite(const ResultsRequest& request) const
{
    // Browsers mark what a page asks for: "none" for an address opened from
    // outside (the search box, a typed address), "same-origin" for our pages'
    // own links. localhost and 127.0.0.1 are two sites to a browser, and our
    // pages link to 127.0.0.1: a page of ours reached as localhost says so in
    // its Origin or Referer, which other pages cannot forge.
    const QByteArray site = request.secFetchSite.trimmed().toLower();
    if (site != "cross-site" && site != "same-site")
        return false;
    if (isOurOrigin(request.origin) || isOurOrigin(request.referer))
        return false;
    qCInfo(lcSearch).noquote() << "refused a request of another web page (Sec-Fetch-Site:"
                               << QString::fromLatin1(site) + QLatin1Char(')');
    return true;
}

ResultsAnswer ResultsRequestHandler::SeverCommandGet(const ResultsRequest& request)
{
    if (request.peer != QLatin1String("127.0.0.1"))
        return html(kAccessDenied);
    // Neither other pages in the browser nor other users of the machine may
    // search, open or learn anything here: refused before any of it.
    if (!hostIsOurs(request.host) || fromAnotherSite(request) ||
        !m_peerIsOurUser(request.peer, request.peerPort, m_port))
        return html(kAccessDenied, 403);
    try {
        const qsizetype queryStart = request.target.indexOf('?');
        const QString path = QString::fromUtf8(QueryParameters::decode(
            queryStart < 0 ? request.target : request.target.left(queryStart), false));
        if (m_weatherPages) {
            if (std::optional<ResultsAnswer> weather = m_weatherPages->answer(path))
                return std::move(*weather);
        }
        if (path.contains(QLatin1String("/images/")))
            return picture(path);
        if (path == QLatin1String(ResultPages::kTipsPath)) {
            SearchState state;
            return html(m_pages.tips(state).toUtf8());
        }
        return results(request);
    } catch (const std::exception& error) {
        // The message may hold the request's own text: shown, never taken as markup.
        QString message = QString::fromUtf8(error.what());
        message.replace(QLatin1Char('&'), QLatin1String("&amp;"));
        message.replace(QLatin1Char('<'), QLatin1String("&lt;"));
        message.replace(QLatin1Char('>'), QLatin1String("&gt;"));
        return html(message.toUtf8(), 500);
    }
}

ResultsAnswer ResultsRequestHandler::picture(const QString& path) const
{
    const QString relative =
        path.mid(path.indexOf(QLatin1String("/images/")) + int(sizeof("/images/")) - 1);
    const QString shownPath = QDir(m_imagesFolder).filePath(relative);
    const QString folder = QFileInfo(m_imagesFolder).canonicalFilePath();
    const QFileInfo target(shownPath);
    const QString real = target.canonicalFilePath();
    if (real.isEmpty())
        cannotOpen(shownPath, ENOENT);
    // Only regular files inside the images folder, symbolic links resolved.
    if (folder.isEmpty() || relative.contains(QChar(0)) ||
        !real.startsWith(folder + QLatin1Char('/')) || !QFileInfo(real).isFile())
        cannotOpen(shownPath, EACCES);
    QFile file(real);
    if (!file.open(QIODevice::ReadOnly))
        cannotOpen(shownPath, EACCES);
    if (file.size() > kMaxPictureBytes)
        cannotOpen(shownPath, EFBIG);
    ResultsAnswer answer;
    answer.contentType = contentTypeFor(real);
    answer.body = file.readAll();
    return answer;
}

bool ResultsRequestHandler::mayOpen(const QByteArray& nativePath, const QString& token) const
{
    // Only a hit of the page the user sees, and only from a link we wrote:
    // other pages in the browser can neither guess the token nor name a file.
    const QString path = QFile::decodeName(nativePath);
    if (token != m_pages.runToken()) {
        qCWarning(lcSearch).noquote()
            << "not opening" << path << "- the link carries no valid token";
        return false;
    }
    if (!m_table.containsPath(nativePath)) {
        qCWarning(lcSearch).noquote() << "not opening" << path << "- not among the current results";
        return false;
    }
    return true;
}

ResultsAnswer ResultsRequestHandler::results(const ResultsRequest& request)
{
    const qsizetype queryStart = request.target.indexOf('?');
    QueryParameters parameters(queryStart < 0 ? QByteArray() : request.target.mid(queryStart + 1));
    if (request.contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded"))
        parameters.append(request.body);

    std::lock_guard lock(m_mutex);
    // The bytes as the link carried them: the file's name need not be UTF-8.
    const QByteArray run = parameters.bytes(u"run");
    if (!run.isEmpty() && mayOpen(run, parameters.value(u"token")))
        m_services.OpenFile(run);
    const QByteArray folderOf = parameters.bytes(u"folder");
    if (!folderOf.isEmpty() && mayOpen(folderOf, parameters.value(u"token")))
        m_services.OpenFolderOf(folderOf);

    m_state.SearchQuery = parameters.value(u"q");
    m_state.SearchSort = parameters.value(u"s");
    m_state.SearchPage = toInteger(parameters.value(u"p"));
    m_state.PagesPer = m_pagesPer;
    // Only the one mode there is; anything else is the text as typed.
    m_state.SearchMode =
        parameters.value(u"m") == QLatin1String("all") ? QStringLiteral("all") : QString();

    if (!isSortKey(m_state.SearchSort)) {
        m_services.ShowBaloon(QStringLiteral("Error!"), QStringLiteral("Query error!"),
                              SidebarServices::Error, 20);
        return html(kDefaultBody);
    }
    m_state.SearchParams = SearchState::paramsFor(m_state.SearchQuery, m_state.SearchSort,
                                                  m_state.SearchPage, m_state.SearchMode);
    if (m_state.SearchPage < 0 || m_state.SearchPage >= 65000) {
        m_services.ShowBaloon(QStringLiteral("Error!"), QStringLiteral("Query error!"),
                              SidebarServices::Error, 20);
        return html(m_pages.PPError(m_state).toUtf8());
    }
    if (m_state.SearchQuery.toUcs4().size() < 2) {
        ResultsAnswer answer = html(m_pages.PPError(m_state).toUtf8());
        m_services.ShowBaloon(QStringLiteral("Warning!"),
                              QStringLiteral("Query length must be more than one symbol."),
                              SidebarServices::Warning, 5);
        return answer;
    }
    bool found = false;
    PageNotes notes;
    const bool allWords = !m_state.SearchMode.isEmpty();
    try {
        found = m_query.LoadResults(m_state.SearchQuery, m_state.SearchSort, m_table, allWords);
        if (!allWords)
            notes.moreWithAllWords = m_query.allWordsCount(m_state.SearchQuery) - m_table.count();
    } catch (const QuerySyntaxError& error) {
        // The user's text, not the catalogue: a page that says what is wrong.
        notes.problem = QString::fromUtf8(error.what());
        m_table.clear();
    }
    return html(m_pages.PP(m_state, found, m_table, notes).toUtf8());
}
