#include "tests/feeds/StandInServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int listenOnLoopback(int backlog, int* fdOut)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (backlog > 0)
        listen(fd, backlog);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *fdOut = fd;
    return ntohs(address.sin_port);
}

} // namespace

StandInServer::StandInServer() : m_server(std::make_unique<httplib::Server>())
{
    // Only one request is served per kept-alive connection.
    m_server->set_keep_alive_max_count(1);
    m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        {
            std::lock_guard lock(m_mutex);
            // Each request appends one target and one header map, so the two logs stay aligned by
            // index.
            m_requests << QString::fromStdString(request.target);
            std::map<std::string, std::string> headers;
            for (const auto& [name, value] : request.headers) {
                std::string lower = name;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                headers[lower] = value;
            }
            m_headers.push_back(std::move(headers));
            // Answers are looked up by path without the query, so one entry serves every query
            // string on that path; an unknown path gets a bare 404.
            const auto found = m_answers.find(request.path);
            if (found == m_answers.end()) {
                response.status = 404;
                return;
            }
            // The answer is copied so that the delay below runs outside the lock and does not hold
            // up other requests or answer().
            answer = found->second;
        }
        if (answer.delay.count() > 0)
            std::this_thread::sleep_for(answer.delay);
        response.status = answer.status;
        if (!answer.location.empty())
            response.set_header("Location", answer.location);
        for (const auto& [name, value] : answer.headers)
            response.set_header(name, value);
        response.set_content(answer.body.toStdString(), answer.contentType);
    });
    // bind_to_any_port returns the port the system chose, and listening then runs on its own
    // thread.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only ends a server that runs already.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandInServer::~StandInServer()
{
    // stop() makes listen_after_bind return, so the join below can finish.
    m_server->stop();
    m_thread.join();
}

void StandInServer::answer(const std::string& path, Answer answer)
{
    std::lock_guard lock(m_mutex);
    // A later answer for the same path replaces the earlier one.
    m_answers[path] = std::move(answer);
}

QStringList StandInServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QStringList StandInServer::requestHeaders(const std::string& name) const
{
    // Lower-cased to match the names the handler stores, so the lookup ignores case.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard lock(m_mutex);
    QStringList values;
    for (const auto& headers : m_headers) {
        const auto found = headers.find(lower);
        // A request without the header still adds an empty entry, keeping positions aligned with
        // requests().
        values << (found == headers.end() ? QString() : QString::fromStdString(found->second));
    }
    return values;
}

int StandInServer::closedPort()
{
    int fd = -1;
    // The socket is bound without listening and then closed, so connections to the returned port
    // are refused unless something else has taken it since.
    const int port = listenOnLoopback(0, &fd);
    close(fd);
    return port;
}

SilentServer::SilentServer()
{
    // The socket listens but accept is never called, so the kernel completes connections into the
    // backlog and clients wait for an answer that never comes.
    m_port = listenOnLoopback(16, &m_fd);
}

SilentServer::~SilentServer()
{
    close(m_fd);
}

ResettingServer::ResettingServer()
{
    m_port = listenOnLoopback(16, &m_fd);
    m_thread = std::thread([fd = m_fd] {
        for (;;) {
            const int client = accept(fd, nullptr, nullptr);
            if (client < 0)
                return; // shut down by the destructor
            char request[4096];
            (void)!recv(client, request, sizeof request, 0);
            // Content-Length promises 4000 bytes, but only the start of the body follows; sizeof
            // minus one leaves out the terminating NUL.
            static const char kHalf[] = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                                        "Content-Length: 4000\r\n\r\n<weather><cc><tmp>2";
            (void)!send(client, kHalf, sizeof kHalf - 1, MSG_NOSIGNAL);
            const linger reset{1, 0}; // close with RST instead of FIN
            setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(client);
        }
    });
}

ResettingServer::~ResettingServer()
{
    shutdown(m_fd, SHUT_RDWR); // wakes the blocked accept()
    // The join comes after shutdown, since the thread leaves its loop only when accept fails.
    m_thread.join();
    close(m_fd);
}
