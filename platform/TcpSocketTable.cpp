/*
 * Finds the owner of a TCP socket in one of two ways. The first reads /proc/net/tcp and tcp6 as
 * text into Socket records (readTables, then parse and ownerOf). The second asks the kernel over a
 * sock_diag netlink socket about one exact connection (askKernel, then lookUp). Both keep
 * addresses in 16-byte IPv6 form, with IPv4 as ::ffff:a.b.c.d, so endpoints from either source and
 * from Endpoint::fromText compare equal. askKernel tries the IPv4 family first for mapped
 * addresses and falls back to IPv6 for dual-stack sockets.
 */
#include "platform/TcpSocketTable.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace TcpSocketTable {
namespace {

std::optional<std::uint32_t> hexNumber(std::string_view text)
{
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole text must be hexadecimal digits, so "1A2B" gives 6699, while an empty text,
    // trailing characters, or a value above 32 bits gives nothing.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "0100007F:1A2B" (IPv4) or 32 hex digits and a port (IPv6).
std::optional<Endpoint> endpointOf(std::string_view text)
{
    // The address is the part before the first colon and the port is the part after it. For
    // example, in "0100007F:1A2B" the port is 0x1A2B = 6699.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view address = text.substr(0, colon);
    const auto port = hexNumber(text.substr(colon + 1));
    // Eight digits are one IPv4 word and 32 digits are four IPv6 words. Any other length, or a
    // port above 65535, rejects the endpoint.
    if (!port || *port > 0xFFFF || (address.size() != 8 && address.size() != 32))
        return std::nullopt;
    Endpoint endpoint;
    endpoint.port = static_cast<std::uint16_t>(*port);
    // Each word was printed as the kernel holds it in memory: copying the
    // number back into memory gives the address's bytes in network order.
    const std::size_t words = address.size() / 8;
    // An IPv4 word fills the last 4 bytes, and bytes 10 and 11 become 0xFF below, which forms the
    // mapped address. An IPv6 address fills all 16 bytes.
    std::uint8_t* target = endpoint.address.data() + (words == 1 ? 12 : 0);
    for (std::size_t i = 0; i < words; ++i) {
        const auto word = hexNumber(address.substr(i * 8, 8));
        if (!word)
            return std::nullopt;
        // On a little-endian machine, "0100007F" parses to 0x0100007F and lies in memory as 7F 00
        // 00 01, which is 127.0.0.1.
        std::memcpy(target + i * 4, &*word, 4);
    }
    if (words == 1) {
        endpoint.address[10] = 0xFF;
        endpoint.address[11] = 0xFF;
    }
    return endpoint;
}

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        // Runs of spaces and tabs separate the fields, and leading blanks (the table right-aligns
        // the slot number) are skipped. A blank line gives no fields.
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos)
            break;
        std::size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos)
            end = line.size();
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

std::optional<Socket> socketOf(std::string_view line)
{
    // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
    const std::vector<std::string_view> fields = fieldsOf(line);
    // The first field must end in ':' (for example "0:"). This rejects the heading line, whose
    // first field is "sl".
    if (fields.size() < 8 || fields[0].empty() || fields[0].back() != ':')
        return std::nullopt;
    const auto local = endpointOf(fields[1]);
    const auto remote = endpointOf(fields[2]);
    // The state is hexadecimal, so "0A" gives 10, which is kListening.
    const auto state = hexNumber(fields[3]);
    unsigned uid = 0;
    const auto [end, error] =
        std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), uid, 10);
    // If any of the four fields fails to read, the whole line is dropped rather than kept
    // half-filled.
    if (!local || !remote || !state || error != std::errc() ||
        end != fields[7].data() + fields[7].size())
        return std::nullopt;
    return Socket{*local, *remote, static_cast<int>(*state), uid};
}

bool isMappedIpv4(const Endpoint& endpoint)
{
    // Ten zero bytes followed by FF FF: the prefix that fromText and endpointOf write for IPv4.
    static constexpr std::uint8_t kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(endpoint.address.data(), kPrefix, sizeof(kPrefix)) == 0;
}

class NetlinkSocket
{
public:
    // If socket() fails, m_fd stays negative and askKernel reports Unsupported.
    NetlinkSocket() : m_fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
    {
        // The kernel answers at once; never wait on it for long.
        const timeval bound{1, 0};
        // The one-second timeout makes recv() in lookUp fail instead of blocking when no answer
        // comes.
        if (m_fd >= 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    }
    ~NetlinkSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// One exact lookup in one address family.
KernelAnswer lookUp(const NetlinkSocket& netlink, int family, const Endpoint& local,
                    const Endpoint& remote)
{
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = static_cast<std::uint8_t>(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // Every bit is set so that a connection in any TCP state matches. The cookie is set to "no
    // cookie" so that only the addresses and ports select the socket.
    message.request.idiag_states = ~0U;
    // Ports go in network byte order, as the kernel compares them.
    message.request.id.idiag_sport = htons(local.port);
    message.request.id.idiag_dport = htons(remote.port);
    // For AF_INET only the last 4 bytes (the IPv4 part of the mapped address) are sent; for
    // AF_INET6 all 16 are sent.
    const std::size_t offset = family == AF_INET ? 12 : 0;
    const std::size_t length = family == AF_INET ? 4 : 16;
    std::memcpy(message.request.id.idiag_src, local.address.data() + offset, length);
    std::memcpy(message.request.id.idiag_dst, remote.address.data() + offset, length);
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    // A failed or short send gives the default answer, Unsupported, and the caller then reads the
    // tables.
    if (::send(netlink.fd(), &message, sizeof(message), 0) != sizeof(message))
        return {};

    alignas(nlmsghdr) char buffer[8192];
    const ssize_t got = ::recv(netlink.fd(), buffer, sizeof(buffer), 0);
    // This includes the one-second timeout: no answer is also treated as Unsupported.
    if (got <= 0)
        return {};
    // Walked by hand: the netlink macros cast in the old style.
    const auto aligned = [](std::size_t n) {
        // Rounds up to the netlink alignment. With the usual 4, 17 becomes 20 and 20 stays 20.
        return (n + NLMSG_ALIGNTO - 1) & ~(NLMSG_ALIGNTO - 1);
    };
    const std::size_t headerLength = aligned(sizeof(nlmsghdr));
    const std::size_t total = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + sizeof(nlmsghdr) <= total;) {
        nlmsghdr header;
        // Copying the header out avoids reading a struct at an unaligned place in the buffer.
        std::memcpy(&header, buffer + at, sizeof(header));
        // A length shorter than a header or past the received bytes ends the walk with the default
        // answer.
        if (header.nlmsg_len < sizeof(nlmsghdr) || at + header.nlmsg_len > total)
            break;
        const char* data = buffer + at + headerLength;
        if (header.nlmsg_type == NLMSG_ERROR &&
            header.nlmsg_len >= headerLength + sizeof(nlmsgerr)) {
            nlmsgerr error;
            std::memcpy(&error, data, sizeof(error));
            // -ENOENT means the kernel has no such socket. Any other error code is taken to mean
            // that lookups of this kind aren't supported.
            return {error.error == -ENOENT ? KernelAnswer::NoSuchConnection
                                           : KernelAnswer::Unsupported,
                    0};
        }
        if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY &&
            header.nlmsg_len >= headerLength + sizeof(inet_diag_msg)) {
            inet_diag_msg found;
            std::memcpy(&found, data, sizeof(found));
            return {KernelAnswer::Owner, found.idiag_uid};
        }
        // A message of another type is skipped by its aligned length.
        at += aligned(header.nlmsg_len);
    }
    return {};
}

} // namespace

KernelAnswer askKernel(const Endpoint& local, const Endpoint& remote)
{
    const NetlinkSocket netlink;
    if (netlink.fd() < 0)
        return {};
    // An end that isn't IPv4-mapped can only be found in the IPv6 family.
    if (!isMappedIpv4(local) || !isMappedIpv4(remote))
        return lookUp(netlink, AF_INET6, local, remote);
    const KernelAnswer answer = lookUp(netlink, AF_INET, local, remote);
    // An IPv4 connection of a dual-stack socket is listed as IPv6.
    if (answer.result != KernelAnswer::NoSuchConnection)
        return answer;
    const KernelAnswer dualStack = lookUp(netlink, AF_INET6, local, remote);
    // If the IPv6 lookup doesn't find an owner, the IPv4 answer (NoSuchConnection) is kept, so an
    // IPv6 failure doesn't replace it.
    return dualStack.result == KernelAnswer::Owner ? dualStack : answer;
}

std::optional<Endpoint> Endpoint::fromText(const QString& address, int port)
{
    if (port < 0 || port > 0xFFFF)
        return std::nullopt;
    const QByteArray text = address.toLatin1();
    Endpoint endpoint;
    endpoint.port = static_cast<std::uint16_t>(port);
    in_addr v4{};
    // Dotted IPv4 is stored mapped, in the same form endpointOf writes, so == matches table
    // entries.
    if (inet_pton(AF_INET, text.constData(), &v4) == 1) {
        endpoint.address[10] = 0xFF;
        endpoint.address[11] = 0xFF;
        std::memcpy(endpoint.address.data() + 12, &v4, 4);
        return endpoint;
    }
    // inet_pton writes the 16 bytes in network order straight into the address.
    if (inet_pton(AF_INET6, text.constData(), endpoint.address.data()) == 1)
        return endpoint;
    return std::nullopt;
}

std::vector<Socket> parse(std::string_view text)
{
    std::vector<Socket> sockets;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline is still read. Moving past the end then stops the loop.
        if (end == std::string_view::npos)
            end = text.size();
        if (const auto socket = socketOf(text.substr(at, end - at)))
            sockets.push_back(*socket);
        at = end + 1;
    }
    return sockets;
}

std::optional<unsigned> ownerOf(const std::vector<Socket>& sockets, const Endpoint& local,
                                std::optional<int> state)
{
    for (const Socket& socket : sockets) {
        // The first match wins. With readTables, IPv4 table entries come before IPv6 ones.
        if (socket.local == local && (!state || socket.state == *state))
            return socket.uid;
    }
    return std::nullopt;
}

std::optional<std::vector<Socket>> readTables()
{
    std::optional<std::vector<Socket>> sockets;
    for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        // An unreadable file is skipped. The result is empty only when both files fail.
        if (fd < 0)
            continue;
        // Every read() makes the kernel walk its socket hash anew: few and
        // large reads, not the small ones of a buffered stream.
        std::string text(std::size_t(1) << 20, '\0');
        std::size_t length = 0;
        for (;;) {
            if (length == text.size())
                text.resize(text.size() * 2);
            const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is end of file. Another error ends reading, but the text read so far is still
            // parsed.
            if (got <= 0)
                break;
            length += static_cast<std::size_t>(got);
        }
        ::close(fd);
        const std::vector<Socket> found = parse(std::string_view(text.data(), length));
        // The vector is created on the first readable file, so a readable file without sockets
        // gives an empty list rather than nothing.
        if (!sockets)
            sockets.emplace();
        sockets->insert(sockets->end(), found.begin(), found.end());
    }
    return sockets;
}

} // namespace TcpSocketTable
