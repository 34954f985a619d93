// What telling other users' connections apart costs the results server: the
// cheapest answer it gives (a picture) without the check, with the kernel's
// exact lookup and with reading the socket tables of /proc, each with a
// number of other open connections on the machine.
#include "core/SidebarServices.h"
#include "core/UrlEncoding.h"
#include "indexer/StatementProvider.h"
#include "platform/TcpSocketTable.h"
#include "search/ResultsRequestHandler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Does nothing for balloons and URLs, so the handler can be built without any user interface.
class SilentServices : public SidebarServices
{
public:
    void ShowBaloon(const QString&, const QString&, int, int) override {}
    void OpenURL(const QString&) override {}
};

int loopbackSocket(sockaddr_in& address)
{
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::socket(AF_INET, SOCK_STREAM, 0);
}

// A listener with connections to it; the first one is the browser's.
class Connections
{
public:
    // Each round keeps two descriptors, the client end and the accepted end. With 2000, that is
    // 4000 sockets plus the listener.
    explicit Connections(int count)
    {
        sockaddr_in address;
        m_listener = loopbackSocket(address);
        socklen_t length = sizeof(address);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, SOMAXCONN);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        // getsockname has read back the port the kernel picked at bind.
        m_port = ntohs(address.sin_port);
        for (int i = 0; i < count; ++i) {
            sockaddr_in ignored;
            const int client = loopbackSocket(ignored);
            ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            m_sockets.push_back(client);
            // Accepting right after each connect keeps the listen queue from filling up as the
            // count grows.
            m_sockets.push_back(::accept(m_listener, nullptr, nullptr));
        }
        sockaddr_in first{};
        length = sizeof(first);
        ::getsockname(m_sockets.front(), reinterpret_cast<sockaddr*>(&first), &length);
        // The local port of the first client, which the request gives as its peer port.
        m_clientPort = ntohs(first.sin_port);
    }
    ~Connections()
    {
        for (int sock : m_sockets)
            ::close(sock);
        ::close(m_listener);
    }
    int port() const { return m_port; }
    int clientPort() const { return m_clientPort; }

private:
    int m_listener = -1;
    int m_port = 0;
    int m_clientPort = 0;
    std::vector<int> m_sockets;
};

// Reads the whole socket tables on every call. It accepts only when the peer endpoint is found and
// is owned by this process's effective user.
bool procTablesCheck(const QString& address, int port, int)
{
    const auto tables = TcpSocketTable::readTables();
    const auto peer = TcpSocketTable::Endpoint::fromText(address, port);
    return tables && peer && TcpSocketTable::ownerOf(*tables, *peer) == geteuid();
}

void answerPicture(benchmark::State& state, ResultsRequestHandler::PeerCheck check)
{
    // The connections are opened before the timed loop, so only the check and the answer are
    // measured.
    const Connections connections(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("images"));
    QFile logo(folder.filePath(QStringLiteral("images/logo.gif")));
    if (!logo.open(QIODevice::WriteOnly) || logo.write(QByteArray(2048, 'g')) != 2048)
        state.SkipWithError("cannot write the picture");
    logo.close();
    SilentServices services;
    ResultsRequestHandler handler(
        IndexQuery([](const QString&) { return StatementResult(); }),
        ResultPages(&UrlEncoding::encodeWebAddress, QStringLiteral("t"), QLocale::c()), services,
        folder.filePath(QStringLiteral("images")), std::move(check));
    // The handler's port and the request's Host header both name the listener.
    handler.setPort(connections.port());
    ResultsRequest request;
    request.peer = QStringLiteral("127.0.0.1");
    request.peerPort = connections.clientPort();
    request.host = "127.0.0.1:" + QByteArray::number(connections.port());
    request.target = "/images/logo.gif";
    for (auto _ : state) {
        const ResultsAnswer answer = handler.SeverCommandGet(request);
        // A refused answer would time a shorter path, so the benchmark is stopped with an error
        // instead.
        if (answer.status != 200)
            state.SkipWithError("the picture was refused");
        benchmark::DoNotOptimize(answer.body.data());
    }
}

void BM_Picture_baseline(benchmark::State& state)
{
    // Accepts every connection, giving the cost of the answer alone.
    answerPicture(state, [](const QString&, int, int) { return true; });
}
void BM_Picture_kernel(benchmark::State& state)
{
    answerPicture(state, &ResultsRequestHandler::connectionIsOurUsers);
}
void BM_Picture_proc(benchmark::State& state)
{
    answerPicture(state, &procTablesCheck);
}

} // namespace

// The argument is the number of connections opened: 1, or 2000 (4000 sockets) to show how each
// check grows with the machine's open connections.
BENCHMARK(BM_Picture_baseline)->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Picture_kernel)->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Picture_proc)->Arg(1)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
