/*
 * Tests ResultsServer end to end over real loopback sockets. The fixture builds a
 * ResultsRequestHandler whose index query returns the same 40 rows for any text and whose image
 * folder holds one GIF. Each test starts a server on port 0 or on a held port and talks to it with
 * httplib or raw sockets. PortHolder keeps a port taken, connectTo and rawGet allow stalled or
 * hand-made requests, and AsAnotherUser forks a child running as user nobody, so refusals tied to
 * another user can be seen (those tests need root). RecordingServices collects the balloons that
 * tests count.
 */
#include "search/ResultsServer.h"

#include "core/UrlEncoding.h"
#include "search/ResultsRequestHandler.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>

#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A listening socket on a free loopback port, standing in for another program.
class PortHolder
{
public:
    // Binding port 0 lets the kernel choose a free loopback port, which getsockname then reads
    // back; listen makes the port count as taken when a server tries to bind it.
    PortHolder()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // length is the input size for bind and, for getsockname, also the size written back.
        socklen_t length = sizeof(address);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 1);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~PortHolder() { release(); }
    // Closes the socket early so a test can free the port while the holder still exists; resetting
    // to -1 makes later calls and the destructor do nothing.
    void release()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Each recv on the returned socket gives up after 10 seconds, so a test waiting for the server to
// close a stalled connection fails rather than hangs; 10 s is far above quickOptions' 1 s read
// time-out.
int connectTo(int port)
{
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    timeval bound{10, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    return sock;
}

constexpr uid_t kNobody = 65534;

// Runs body in a child process as user nobody. The child tells what it has
// to say through out and may wait on release until the parent lets it go.
class AsAnotherUser
{
public:
    // Pipe out carries the child's text to the parent, and pipe hold lets the parent keep the
    // child waiting. Each side closes the ends it does not use, so a reader sees end of file once
    // the other side closes or exits. If a pipe cannot be made, no child is forked and the members
    // stay -1.
    explicit AsAnotherUser(std::function<void(int out, int release)> body)
    {
        int out[2];
        int hold[2];
        if (::pipe(out) != 0 || ::pipe(hold) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(out[0]);
            ::close(hold[1]);
            // The group is dropped before the user because a process no longer running as root may
            // not change its group; if either call fails, body is skipped and the child exits.
            if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                body(out[1], hold[0]);
            ::_exit(0);
        }
        ::close(out[1]);
        ::close(hold[0]);
        m_out = out[0];
        m_release = hold[1];
    }
    // Closing release first wakes a child blocked in waitForRelease with end of file; waitpid
    // would otherwise wait forever on a child that is still holding.
    ~AsAnotherUser()
    {
        release();
        if (m_out >= 0)
            ::close(m_out);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    // What the child said up to a line break, or up to its end.
    std::string said(bool wholly = false)
    {
        std::string text;
        char c = 0;
        // Reads one byte at a time so nothing after the line break is consumed; the break itself
        // is dropped. With wholly set, it reads until the child's end closes, so a whole HTTP
        // answer with its own line breaks is returned.
        while (::read(m_out, &c, 1) == 1 && (wholly || c != '\n'))
            text += c;
        return text;
    }
    void release()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
    }

    static void say(int out, const std::string& text)
    {
        [[maybe_unused]] const ssize_t written = ::write(out, text.data(), text.size());
    }
    // Returns when the parent writes a byte or closes its end, whichever comes first.
    static void waitForRelease(int release)
    {
        char c = 0;
        [[maybe_unused]] const ssize_t got = ::read(release, &c, 1);
    }

private:
    pid_t m_child = -1;
    int m_out = -1;
    int m_release = -1;
};

// Sends a minimal HTTP/1.1 request by hand with Connection: close and reads until the server
// closes, so the result is the raw status line, headers and body; it also serves the forked child,
// which runs it as another user.
std::string rawGet(int port, const std::string& target)
{
    const int sock = connectTo(port);
    const std::string request = "GET " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] const ssize_t sent = ::send(sock, request.data(), request.size(), 0);
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::recv(sock, buffer, sizeof(buffer), 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(got));
    ::close(sock);
    return answer;
}

class ResultsServerTest : public ::testing::Test
{
protected:
    // Rows hit0.txt to hit39.txt have sizes 0 to 39, and the query lambda ignores its text, so
    // every results page reports 40 hits, which tests find as "<b>40</b>".
    ResultsServerTest()
    {
        QDir(m_folder.path()).mkpath(QStringLiteral("images"));
        m_folder.write(QStringLiteral("images/logo.gif"), QByteArray("GIF89a"));
        std::vector<QVariantList> rows;
        for (int i = 0; i < 40; ++i)
            rows.push_back(indexRow(QStringLiteral("hit%1.txt").arg(i), i, 39087.0));
        m_rows = indexResult(rows);
    }

    // The 1 s time-outs and the 50 ms retry keep time-out and retry tests fast; 4 threads with 8
    // queued connections keep the pool small enough for clients to contend.
    ResultsServer::Options quickOptions()
    {
        ResultsServer::Options options;
        options.readTimeout = 1s;
        options.writeTimeout = 1s;
        options.threads = 4;
        options.queued = 8;
        options.retryInterval = 50ms;
        return options;
    }

    TestFolder m_folder;
    StatementResult m_rows;
    RecordingServices m_services;
    // Declared last because members are built in declaration order and the handler needs the
    // folder and services; the lambda reads m_rows only when a query runs.
    ResultsRequestHandler m_handler{
        IndexQuery([this](const QString&) { return m_rows; }),
        ResultPages(&UrlEncoding::encodeWebAddress, QStringLiteral("t"), QLocale::c()), m_services,
        m_folder.filePath(QStringLiteral("images"))};
};

TEST_F(ResultsServerTest, AnswersOverHttpWithItsHeaders)
{
    ResultsServer server(m_handler, m_services, quickOptions());
    server.start(0);
    ASSERT_TRUE(server.isListening());
    httplib::Client client("127.0.0.1", server.port());

    auto page = client.Get("/?s=relevancy&p=0&q=report");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->get_header_value("Server"), "Lanternfly Desctop Server");
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=UTF-8");
    EXPECT_NE(page->body.find("<b>40</b>"), std::string::npos);

    auto picture = client.Get("/images/logo.gif");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/gif");
    EXPECT_EQ(picture->body, "GIF89a");

    // HEAD gets the same status as GET but an empty body.
    auto head = client.Head("/?s=relevancy&p=0&q=report");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());

    auto favicon = client.Get("/favicon.ico");
    ASSERT_TRUE(favicon);
    // This path carries no query, so it is taken as a results request whose empty page number does
    // not parse; the test pins both the 500 status and the message.
    EXPECT_EQ(favicon->status, 500);
    EXPECT_EQ(favicon->body, "'' is not a valid integer value");

    // Any other path is a results request, one with an encoded line break too.
    for (const char* path : {"/a%0Ab?s=relevancy&p=0&q=report", "/%0D?s=relevancy&p=0&q=report"}) {
        auto odd = client.Get(path);
        ASSERT_TRUE(odd) << path;
        EXPECT_EQ(odd->status, 200) << path;
        EXPECT_NE(odd->body.find("<b>40</b>"), std::string::npos) << path;
    }

    // A 100 kB search text gets a defined answer and the server stays up.
    auto huge = client.Get("/?s=relevancy&p=0&q=" + std::string(100 * 1024, 'a'));
    // Only an error status at or above 400 is required; the following picture request proves the
    // server still answers.
    ASSERT_TRUE(huge);
    EXPECT_GE(huge->status, 400);
    EXPECT_TRUE(client.Get("/images/logo.gif"));
    server.stop();
    EXPECT_FALSE(server.isListening());
}

TEST_F(ResultsServerTest, ConcurrentRequestsEachGetAWholePage)
{
    ResultsServer server(m_handler, m_services, quickOptions());
    server.start(0);
    ASSERT_TRUE(server.isListening());
    std::atomic<int> whole{0};
    std::vector<std::thread> clients;
    // 100 clients share 4 threads, and offsets cycle through 0, 15 and 30. For example, i = 4 asks
    // p=15 with q=report4, and its page must show "Results: <b>15 - " and "<i>report4</i>". The 30
    // s client time-out lets queued requests wait their turn.
    for (int i = 0; i < 100; ++i) {
        clients.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_read_timeout(30s);
            const std::string offset = std::to_string((i % 3) * 15);
            auto answer = client.Get("/?s=size&p=" + offset + "&q=report" + std::to_string(i));
            // Each page names its own query and offset: no state from another request.
            if (answer && answer->status == 200 &&
                answer->body.find("<i>report" + std::to_string(i) + "</i>") != std::string::npos &&
                answer->body.find("Results: <b>" + offset + " - ") != std::string::npos)
                ++whole;
        });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(whole.load(), 100);
}

TEST_F(ResultsServerTest, StalledClientIsDroppedAndOthersAreServed)
{
    // Two threads: the stalled connection with half a request line must not keep the picture
    // request from being answered.
    ResultsServer::Options options = quickOptions();
    options.threads = 2;
    ResultsServer server(m_handler, m_services, options);
    server.start(0);
    const int stalled = connectTo(server.port());
    const char half[] = "GET /?s=relevancy&p=0&q=rep";
    ASSERT_GT(::send(stalled, half, sizeof(half) - 1, 0), 0);

    httplib::Client client("127.0.0.1", server.port());
    auto answer = client.Get("/images/logo.gif");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);

    // Closed by the server's read time-out; the receive bound is far longer.
    char buffer[64];
    // recv returning 0 means the server closed the connection after its 1 s read time-out; -1
    // would mean connectTo's 10 s bound ran out first.
    EXPECT_EQ(::recv(stalled, buffer, sizeof(buffer), 0), 0);
    ::close(stalled);
}

// Far more clients than threads send half a request and stall; others are
// still answered long before the stalled ones time out, and the stalled ones
// are closed in the end.
TEST_F(ResultsServerTest, ManyStalledClientsDoNotStarveOthers)
{
    // Each of the 50 stalled clients sends a request line and one header but never the ending
    // blank line. The 30 s read time-out keeps them open for the whole test. With only two
    // threads, if stalled connections held threads, the five GETs would exceed the client's 10 s
    // time-out.
    ResultsServer::Options options = quickOptions();
    options.readTimeout = 30s;
    options.threads = 2;
    ResultsServer server(m_handler, m_services, options);
    server.start(0);
    std::vector<int> stalled;
    const char half[] = "GET /?s=relevancy&p=0&q=report HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 50; ++i) {
        stalled.push_back(connectTo(server.port()));
        ASSERT_GT(::send(stalled.back(), half, sizeof(half) - 1, 0), 0);
    }

    httplib::Client client("127.0.0.1", server.port());
    client.set_read_timeout(10s);
    for (int i = 0; i < 5; ++i) {
        auto answer = client.Get("/images/logo.gif");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }
    // Stopping must close every stalled connection, so each recv below reads 0.
    server.stop();
    char buffer[64];
    for (int sock : stalled) {
        EXPECT_EQ(::recv(sock, buffer, sizeof(buffer), 0), 0);
        ::close(sock);
    }
}

TEST_F(ResultsServerTest, TakenPortIsAnnouncedOnceAndRetried)
{
    PortHolder other;
    ResultsServer server(m_handler, m_services, quickOptions());
    QSignalSpy listening(&server, &ResultsServer::listening);
    // Starting on the held port leaves the server not listening, with exactly one "Error!" balloon
    // that names the port.
    server.start(other.port());
    EXPECT_FALSE(server.isListening());
    ASSERT_EQ(m_services.balloons().size(), 1u);
    EXPECT_EQ(m_services.balloons()[0].title, QStringLiteral("Error!"));
    EXPECT_TRUE(m_services.balloons()[0].text.contains(QString::number(other.port())));

    // Still taken at the next attempt: no second balloon.
    listening.wait(200);
    // 200 ms covers several 50 ms retries; none may succeed or raise a new balloon.
    EXPECT_EQ(listening.count(), 0);
    other.release();
    // The count is checked first because a signal already recorded would not be seen by a fresh
    // wait.
    ASSERT_TRUE(listening.count() > 0 || listening.wait(5000));
    EXPECT_EQ(server.port(), other.port());
    EXPECT_EQ(m_services.balloons().size(), 1u);
    httplib::Client client("127.0.0.1", server.port());
    EXPECT_TRUE(client.Get("/images/logo.gif"));
}

TEST_F(ResultsServerTest, ConnectionsOfAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a connection as another user needs root";
    ResultsServer server(m_handler, m_services, quickOptions());
    server.start(0);
    ASSERT_TRUE(server.isListening());
    // A one-letter search: were it served, the error page and a notice.
    const std::string target = "/?s=relevancy&p=0&q=a";
    AsAnotherUser stranger(
        [&](int out, int) { AsAnotherUser::say(out, rawGet(server.port(), target)); });
    // Reads until the child exits, so the whole refused answer comes back. No balloon follows,
    // because the refusal comes before the one-letter query is looked at.
    const std::string refused = stranger.said(true);
    EXPECT_NE(refused.find("HTTP/1.1 403"), std::string::npos) << refused;
    EXPECT_NE(refused.find(ResultsRequestHandler::kAccessDenied), std::string::npos);
    EXPECT_TRUE(m_services.balloons().empty());

    // The user's own connection is served.
    const std::string served = rawGet(server.port(), target);
    EXPECT_NE(served.find("HTTP/1.1 200"), std::string::npos) << served;
    EXPECT_EQ(m_services.balloons().size(), 1u);
}

TEST_F(ResultsServerTest, APortHeldByAnotherUserIsAnnouncedAsSuch)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "holding a port as another user needs root";
    // The child holds a port as nobody, sends its number with a line break, then blocks until
    // released by the destructor at the end of the test, so the port stays taken while both
    // servers start.
    AsAnotherUser holder([](int out, int release) {
        PortHolder held;
        AsAnotherUser::say(out, std::to_string(held.port()) + "\n");
        AsAnotherUser::waitForRelease(release);
    });
    // If the child could not drop its user, it says nothing, and stoi throws on the empty text.
    const int port = std::stoi(holder.said());
    ResultsServer server(m_handler, m_services, quickOptions());
    server.start(port);
    EXPECT_FALSE(server.isListening());
    ASSERT_EQ(m_services.balloons().size(), 1u);
    const QString text = m_services.balloons()[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("another user of this computer (nobody)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::number(port)));

    // Our own program on the port is no other user.
    PortHolder ours;
    ResultsServer second(m_handler, m_services, quickOptions());
    second.start(ours.port());
    ASSERT_EQ(m_services.balloons().size(), 2u);
    EXPECT_TRUE(m_services.balloons()[1].text.contains(QStringLiteral("another program")));
}

} // namespace
