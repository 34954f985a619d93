/*
 * Checks TcpSocketTable, which parses the kernel's TCP socket tables in text form into Socket
 * records and answers ownerOf(). ownerOf() gives the uid that holds a given local Endpoint,
 * optionally only in a given state. Two sample tables are parsed and merged before the lookups. A
 * live test then opens a loopback connection and expects readTables() and askKernel(), which asks
 * socket diagnostics about one connection, to name the effective uid. Endpoint::fromText accepts
 * only numeric addresses and valid ports.
 */
#include "platform/TcpSocketTable.h"

#include <arpa/inet.h>
#include <bit>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TcpSocketTable::Endpoint;

Endpoint at(const char* address, int port)
{
    // value() throws if the text is refused, so every address handed to at() must be numeric and
    // its port in range.
    return Endpoint::fromText(QString::fromLatin1(address), port).value();
}

// As the kernel writes them on a little-endian machine.
constexpr char kIpv4Table[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:12A7 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "1051 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0100007F:9C41 0100007F:12A7 01 00000000:00000000 00:00000000 00000000 65534        0 "
    "2001 1 0000000000000000 20 4 30 10 -1\n"
    "   2: 0100007F:12A7 0100007F:9C41 01 00000000:00000000 00:00000000 00000000  1000        0 "
    "2002 1 0000000000000000 20 4 30 10 -1\n"
    "   3: 0A00A8C0:0016 0500A8C0:D431 01 00000000:00000000 00:00000000 00000000     0        0 "
    "3001\n"
    // Damaged or cut lines are passed over.
    "   4: 0100007F:9C43 0100007F:12A7 01 00000000:00000000 00:00000000 00000000\n"
    "   5: 0100007G:9C44 0100007F:12A7 01 00000000:00000000 00:00000000 00000000 77 0 1\n"
    "   6: 0100007F:9C45 0100007F:12A7 01 00000000:00000000 00:00000000 00000000 -7 0 1\n"
    "   7: 100007F:9C46 0100007F:12A7 01 00000000:00000000 00:00000000 00000000 77 0 1\n"
    "   8: 0100007F:19C47 0100007F:12A7 01 00000000:00000000 00:00000000 00000000 77 0 1\n"
    "   9 0100007F:9C48 0100007F:12A7 01 00000000:00000000 00:00000000 00000000 77 0 1\n"
    "  10: 0100007F:9C49";

// The cases show that the IPv4-mapped local end in this table is also found under its plain IPv4
// form.
constexpr char kIpv6Table[] =
    "  sl  local_address                         remote_address                        st "
    "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0000000000000000FFFF00000100007F:9C42 0000000000000000FFFF00000100007F:12A7 01 "
    "00000000:00000000 00:00000000 00000000  1001        0 4001 1 0000000000000000 20 4 0 10 -1\n"
    "   1: 00000000000000000000000001000000:9C43 00000000000000000000000001000000:1F90 01 "
    "00000000:00000000 00:00000000 00000000  1002        0 4002 1 0000000000000000 20 4 0 10 -1\n"
    "   2: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1003        0 4003 1 0000000000000000 100 0 0 10 0\n";

TEST(TcpSocketTableTest, OwnersOfLocalEndsInBothTables)
{
    // The sample addresses are written in host byte order, so the expectations hold only on a
    // little-endian host.
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "the sample tables are those of a little-endian machine";
    std::vector<TcpSocketTable::Socket> sockets = TcpSocketTable::parse(kIpv4Table);
    // Of the eleven rows only the first four are whole; the other seven are cut or damaged and
    // dropped.
    EXPECT_EQ(sockets.size(), 4u);
    const auto six = TcpSocketTable::parse(kIpv6Table);
    sockets.insert(sockets.end(), six.begin(), six.end());

    const struct
    {
        Endpoint local;
        std::optional<int> state;
        std::optional<unsigned> owner;
    } cases[] = {
        {at("127.0.0.1", 40001), std::nullopt, 65534}, // the peer of our server's connection
        {at("127.0.0.1", 4775), std::nullopt, 1000},   // the first listed: the listener
        {at("127.0.0.1", 4775), 1, 1000},              // our server's end of the connection
        {at("127.0.0.1", 4775), TcpSocketTable::kListening, 1000},
        {at("192.168.0.10", 22), std::nullopt, 0},
        {at("::ffff:127.0.0.1", 40002), std::nullopt, 1001}, // an IPv4 peer of a dual-stack socket
        {at("127.0.0.1", 40002), std::nullopt, 1001},
        {at("::1", 40003), std::nullopt, 1002},
        {at("::", 8080), TcpSocketTable::kListening, 1003},
        {at("127.0.0.1", 40001), TcpSocketTable::kListening, std::nullopt},
        {at("127.0.0.2", 40001), std::nullopt, std::nullopt},
        {at("127.0.0.1", 40004), std::nullopt, std::nullopt}, // only on a damaged line
        {at("0.0.0.0", 4775), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TcpSocketTable::ownerOf(sockets, c.local, c.state), c.owner)
            << c.local.port << " " << c.state.value_or(-1);

    // Empty input, and input of only blank lines and a stray colon, give no sockets.
    EXPECT_TRUE(TcpSocketTable::parse("").empty());
    EXPECT_TRUE(TcpSocketTable::parse("\n\n   \n:").empty());
}

TEST(TcpSocketTableTest, EndpointsFromNumericAddressesOnly)
{
    // An IPv4-mapped IPv6 address compares equal to the plain IPv4 address.
    EXPECT_EQ(at("::ffff:127.0.0.1", 80), at("127.0.0.1", 80));
    EXPECT_NE(at("127.0.0.1", 80), at("127.0.0.1", 81));
    // Host names, short forms such as 127.1, five parts, and bracketed or scoped IPv6 forms are
    // all refused.
    for (const char* text : {"localhost", "", "127.1", "1.2.3.4.5", "[::1]", "::1%lo"})
        EXPECT_FALSE(Endpoint::fromText(QString::fromLatin1(text), 80)) << text;
    // Ports of 65536 and −1 are refused.
    EXPECT_FALSE(Endpoint::fromText(QStringLiteral("127.0.0.1"), 65536));
    EXPECT_FALSE(Endpoint::fromText(QStringLiteral("127.0.0.1"), -1));
}

TEST(TcpSocketTableTest, TheKernelTablesNameUsAsOwnerOfOurConnection)
{
    // Port 0 in the zeroed address lets the kernel choose a free loopback port, which getsockname
    // later reads back.
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ::getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    // connect succeeds without accept, because the backlog of one queues the connection.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), length), 0);
    sockaddr_in clientEnd{};
    length = sizeof(clientEnd);
    ::getsockname(client, reinterpret_cast<sockaddr*>(&clientEnd), &length);

    const Endpoint clientEndpoint = at("127.0.0.1", ntohs(clientEnd.sin_port));
    const Endpoint listener = at("127.0.0.1", ntohs(address.sin_port));
    // This process made both ends, so the live tables must name the effective uid as owner of
    // each.
    const auto sockets = TcpSocketTable::readTables();
    ASSERT_TRUE(sockets);
    EXPECT_EQ(TcpSocketTable::ownerOf(*sockets, clientEndpoint), geteuid());
    EXPECT_EQ(TcpSocketTable::ownerOf(*sockets, listener, TcpSocketTable::kListening), geteuid());

    // The kernel, asked for the one connection, says the same.
    using TcpSocketTable::KernelAnswer;
    // askKernel takes the local and remote ends of one connection. Unsupported ends the test as
    // skipped rather than failed.
    const KernelAnswer answer = TcpSocketTable::askKernel(clientEndpoint, listener);
    if (answer.result == KernelAnswer::Unsupported)
        GTEST_SKIP() << "this kernel has no socket diagnostics";
    EXPECT_EQ(answer.result, KernelAnswer::Owner);
    EXPECT_EQ(answer.uid, geteuid());
    // Nothing connects from port 1 to the listener, so the kernel finds no such connection.
    EXPECT_EQ(TcpSocketTable::askKernel(at("127.0.0.1", 1), listener).result,
              KernelAnswer::NoSuchConnection);
    ::close(client);
    ::close(server);
}

} // namespace
