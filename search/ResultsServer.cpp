/*
 * Runs a loopback HTTP server that passes every GET and POST to the shared ResultsRequestHandler,
 * with a retry timer for when the port is taken. start stops any earlier server, records the port
 * and calls tryListen, which builds a GatedHttpServer and binds it to 127.0.0.1. If binding fails,
 * tryListen logs and shows one notice, and the timer calls tryListen again until it succeeds. Once
 * bound, listen_after_bind runs on m_thread. stop halts the server and joins that thread before
 * freeing the server.
 */
#include "search/ResultsServer.h"

#include "core/SidebarServices.h"
#include "platform/TcpSocketTable.h"
#include "search/GatedHttpServer.h"
#include "search/ResultsRequestHandler.h"
#include "search/SearchLog.h"

#include <algorithm>
#include <arpa/inet.h>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The user whose socket listens on port of 127.0.0.1 or of every address:
// who holds a port we cannot have.
std::optional<unsigned> portHolder(int port)
{
    // If the socket tables cannot be read, no holder is known and the caller falls back to the
    // message about another program.
    const auto sockets = TcpSocketTable::readTables();
    if (!sockets)
        return std::nullopt;
    // Checks loopback, then the IPv4 and IPv6 wildcard addresses, and returns the first listening
    // owner found.
    for (const char* address : {"127.0.0.1", "0.0.0.0", "::"}) {
        if (const auto local =
                TcpSocketTable::Endpoint::fromText(QString::fromLatin1(address), port)) {
            if (const auto owner =
                    TcpSocketTable::ownerOf(*sockets, *local, TcpSocketTable::kListening))
                return owner;
        }
    }
    return std::nullopt;
}

QString userName(unsigned uid)
{
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    // Uses the reentrant lookup into a local buffer. Any failure, or a missing entry, gives "user
    // id N" instead of a name.
    if (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer, sizeof(buffer), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user id %1").arg(uid);
}

// Why port cannot be had, for the notice and the log.
QString takenPortMessage(int port, std::chrono::milliseconds retryInterval)
{
    // The interval is shown in seconds with fractions kept: 30000 ms gives " Trying again every 30
    // s." and 1500 ms gives "1.5 s".
    const QString retry =
        QStringLiteral(" Trying again every %1 s.").arg(double(retryInterval.count()) / 1000.0);
    const auto holder = portHolder(port);
    // Another user is named only when the holder is known and is not our effective user. If we
    // hold the port ourselves, or the holder is unknown, the generic text is used.
    if (holder && *holder != geteuid())
        return QStringLiteral("The desktop search cannot use port %1 of 127.0.0.1: another user "
                              "of this computer (%2) holds it, most likely with a desktop search "
                              "of their own.")
                   .arg(port)
                   .arg(userName(*holder)) +
               retry;
    return QStringLiteral("The desktop search cannot use port %1 of 127.0.0.1; it is probably "
                          "taken by another program.")
               .arg(port) +
           retry;
}

QByteArray toBytes(const std::string& text)
{
    // Copies by explicit length, so null bytes inside headers or bodies survive.
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ResultsServer::ResultsServer(ResultsRequestHandler& handler, SidebarServices& services,
                             Options options, QObject* parent)
    : QObject(parent), m_handler(handler), m_services(services), m_options(options)
{
    m_retryTimer.setInterval(m_options.retryInterval);
    // The timer fires on this object's thread, so a retry never runs alongside start or stop, and
    // it stops at the first success.
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (tryListen())
            m_retryTimer.stop();
    });
}

ResultsServer::~ResultsServer()
{
    stop();
}

void ResultsServer::start(int port)
{
    // Stopping first lets a second start rebind cleanly and cancels a pending retry.
    stop();
    m_port = port;
    // Cleared so that a failure on the new port is announced once again.
    m_failureAnnounced = false;
    if (!tryListen())
        m_retryTimer.start();
}

bool ResultsServer::tryListen()
{
    const Options options = m_options;
    auto server = std::make_unique<GatedHttpServer>(options);
    server->set_read_timeout(options.readTimeout);
    server->set_write_timeout(options.writeTimeout);
    // One request per connection.
    server->set_keep_alive_max_count(1);
    // Caps a request body at 1 MiB.
    server->set_payload_max_length(1024 * 1024);
    server->set_default_headers({{"Server", kServerName}});

    ResultsRequestHandler& handler = m_handler;
    // Runs on the server's worker threads. Headers that are absent arrive as empty byte arrays.
    const auto serve = [&handler](const httplib::Request& request, httplib::Response& response) {
        ResultsRequest in;
        in.peer = QString::fromStdString(request.remote_addr);
        in.peerPort = request.remote_port;
        in.target = toBytes(request.target);
        in.host = toBytes(request.get_header_value("Host"));
        in.secFetchSite = toBytes(request.get_header_value("Sec-Fetch-Site"));
        in.origin = toBytes(request.get_header_value("Origin"));
        in.referer = toBytes(request.get_header_value("Referer"));
        in.contentType = toBytes(request.get_header_value("Content-Type"));
        in.body = toBytes(request.body);
        const ResultsAnswer answer = handler.SeverCommandGet(in);
        response.status = answer.status;
        // Passing the size keeps binary picture bodies intact.
        response.set_content(answer.body.constData(), static_cast<std::size_t>(answer.body.size()),
                             answer.contentType.constData());
    };
    // Any path is a results request or a picture; the handler tells them apart.
    // The pattern matches decoded line breaks too, which "." would not.
    server->Get("[\\s\\S]*", serve);
    server->Post("[\\s\\S]*", serve);

    // For port 0 the kernel picks a free port, and bind_to_any_port returns it or -1. Otherwise a
    // failed bind_to_port maps to -1, for example start(4775) on a taken port.
    const int port = m_port == 0 ? server->bind_to_any_port("127.0.0.1")
                                 : (server->bind_to_port("127.0.0.1", m_port) ? m_port : -1);
    if (port <= 0) {
        // Only the first failure after start is logged and shown; the timer's later retries stay
        // silent.
        if (!m_failureAnnounced) {
            const QString message = takenPortMessage(m_port, m_options.retryInterval);
            qCWarning(lcSearch).noquote() << message;
            m_services.ShowBaloon(QStringLiteral("Error!"), message, SidebarServices::Error, 15);
        }
        m_failureAnnounced = true;
        return false;
    }
    server->widenBacklog();
    // The handler learns the actual port, which may be a kernel-chosen one, so it can check Host
    // headers against it.
    m_boundPort = port;
    m_handler.setPort(port);
    // The raw pointer is taken before ownership moves into m_server, so the thread uses the same
    // object that stop will reach.
    httplib::Server* running = server.get();
    m_server = std::move(server);
    m_thread = std::thread([running] { running->listen_after_bind(); });
    // stop() only reaches a server that has started running.
    for (int i = 0; i < 2000 && !running->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qCInfo(lcSearch) << "results server listening on 127.0.0.1 port" << port;
    emit listening(port);
    return true;
}

void ResultsServer::stop()
{
    // Stopping the timer first keeps a pending retry from binding again after stop.
    m_retryTimer.stop();
    if (!m_server)
        return;
    // server stop makes listen_after_bind return. The join waits for it, so the server is freed
    // only after its thread has finished.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_server.reset();
    // port() reads 0 while nothing listens.
    m_boundPort = 0;
}
