/*
 * Decides whether the network is reachable by opening a TCP connection and closing it at once, and
 * chooses which host to try. probeTarget reads the proxy variables, so the probe goes to the proxy
 * whenever downloads would. InternetAvailable resolves the host and tries each address in turn
 * against one clock, so timeoutMs bounds the whole probe and not each address. connectWithin waits
 * in short poll slices so that a cancel request is noticed quickly.
 */
#include "feeds/ConnectivityProbe.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The longest single wait, and so the longest a cancel request can go unnoticed while a connection
// is pending.
constexpr int kPollSliceMs = 50;

class AddressList
{
public:
    // A failed lookup leaves the list empty, so InternetAvailable tries no address and returns
    // false.
    AddressList(const QByteArray& host, const QByteArray& port)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        if (getaddrinfo(host.constData(), port.constData(), &hints, &m_list) != 0)
            m_list = nullptr;
    }
    ~AddressList()
    {
        if (m_list)
            freeaddrinfo(m_list);
    }
    AddressList(const AddressList&) = delete;
    AddressList& operator=(const AddressList&) = delete;
    const addrinfo* first() const { return m_list; }

private:
    addrinfo* m_list = nullptr;
};

bool cancelled(const std::atomic<bool>* cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

bool connectWithin(const addrinfo& address, QElapsedTimer& clock, int timeoutMs,
                   const std::atomic<bool>* cancel)
{
    // A non-blocking socket makes connect return EINPROGRESS at once, so the wait is bounded by
    // poll. SOCK_CLOEXEC keeps the socket out of any child processes.
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0)
        return false;
    bool open = false;
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        open = true;
    } else if (errno == EINPROGRESS) {
        pollfd watch{fd, POLLOUT, 0};
        while (!cancelled(cancel)) {
            // Time left counts from the start of the whole probe. With timeoutMs 3000 and 2900 ms
            // already spent on earlier addresses, this address gets at most 100 ms.
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                break;
            const int ready = poll(&watch, 1, static_cast<int>(qMin<qint64>(left, kPollSliceMs)));
            // An EINTR interruption only repeats the loop; any other poll failure leaves the
            // connection counted as not open.
            if (ready < 0 && errno != EINTR)
                break;
            if (ready > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                // A writable socket only means the attempt has finished; SO_ERROR tells whether it
                // succeeded or was refused.
                open = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
                break;
            }
        }
    }
    close(fd);
    return open;
}

// Whether no_proxy (a comma-separated list: "*", names matched as themselves
// or as a domain ending, addresses matched whole) exempts host.
bool exempted(const QString& host, const QString& noProxy)
{
    const QString name = host.toLower();
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed().toLower();
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        if (entry == QLatin1String("*") || name == entry || name.endsWith(QLatin1Char('.') + entry))
            return true;
    }
    return false;
}

} // namespace

ProbeTarget probeTarget(const QString& host, int port, const QProcessEnvironment& environment)
{
    QString proxy;
    // The first variable with a non-blank value wins; a variable set to spaces counts as unset.
    for (const char* name :
         {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        proxy = environment.value(QString::fromLatin1(name)).trimmed();
        if (!proxy.isEmpty())
            break;
    }
    // no_proxy takes precedence over NO_PROXY whenever it is present, even when it is empty.
    const QString noProxy = environment.contains(QStringLiteral("no_proxy"))
                                ? environment.value(QStringLiteral("no_proxy"))
                                : environment.value(QStringLiteral("NO_PROXY"));
    if (proxy.isEmpty() || exempted(host, noProxy))
        return {host, port};
    // A proxy without a scheme is an http proxy, as libcurl takes it.
    const QUrl url(proxy.contains(QLatin1String("://")) ? proxy
                                                        : QStringLiteral("http://") + proxy);
    if (!url.isValid() || url.host().isEmpty())
        return {host, port};
    const int defaultPort = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
                                ? 443
                                : 1080; // libcurl's default for the other kinds of proxy
    return {url.host(), url.port(defaultPort)};
}

bool InternetAvailable(const QString& host, int port, int timeoutMs,
                       const std::atomic<bool>* cancel)
{
    // An empty host or an out-of-range port gives false before any lookup is made.
    if (host.isEmpty() || port <= 0 || port > 65535)
        return false;
    QElapsedTimer clock;
    clock.start();
    const AddressList addresses(host.toUtf8(), QByteArray::number(port));
    for (const addrinfo* address = addresses.first(); address; address = address->ai_next) {
        // Checked before each address, so one slow address cannot push the probe past timeoutMs;
        // the time spent on the name lookup counts too.
        if (cancelled(cancel) || clock.elapsed() >= timeoutMs)
            return false;
        if (connectWithin(*address, clock, timeoutMs, cancel))
            return true;
    }
    return false;
}
