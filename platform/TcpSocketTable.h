#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Which user owns which end of a TCP connection, from the kernel's tables of
// sockets (/proc/net/tcp and /proc/net/tcp6) or by asking it for the one
// connection. On one machine, the socket whose local end is a connection's
// peer address and port is the peer's own, so its owner is the user who made
// the connection.
namespace TcpSocketTable {

struct Endpoint
{
    // In the IPv6 form; an IPv4 address as ::ffff:a.b.c.d, as the IPv6 table
    // writes an IPv4 peer of a dual-stack socket.
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
    bool operator==(const Endpoint&) const = default;

    // From a numeric IPv4 or IPv6 address; nothing for anything else.
    static std::optional<Endpoint> fromText(const QString& address, int port);
};

struct Socket
{
    Endpoint local;
    Endpoint remote;
    int state = 0; // the kernel's TCP state: 1 established, 10 listening, ...
    unsigned uid = 0;
};

constexpr int kListening = 10;

// The sockets of one table's text, IPv4 or IPv6 alike: every address is
// written as its 32-bit words in hexadecimal, each the word as it lies in
// memory, and the port as a hexadecimal number. The heading and lines that do
// not read are skipped.
std::vector<Socket> parse(std::string_view text);

// The owner of the first socket whose local end is local (and, given state,
// in that state).
std::optional<unsigned> ownerOf(const std::vector<Socket>& sockets, const Endpoint& local,
                                std::optional<int> state = std::nullopt);

// Both tables of this network namespace; nothing when neither can be read.
// The kernel walks all its sockets for them: milliseconds on a busy machine.
std::optional<std::vector<Socket>> readTables();

// The owner of the connection from local to remote, asked of the kernel
// directly (sock_diag): one lookup, however many sockets there are.
struct KernelAnswer
{
    enum Result
    {
        Owner,
        NoSuchConnection,
        Unsupported // no socket diagnostics in this kernel: read the tables
    };
    Result result = Unsupported;
    unsigned uid = 0;
};
KernelAnswer askKernel(const Endpoint& local, const Endpoint& remote);

} // namespace TcpSocketTable
