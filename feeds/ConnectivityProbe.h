#pragma once

#include <QString>

#include <atomic>

class QProcessEnvironment;

// True when a TCP connection to host:port opens within timeoutMs. Nothing is
// sent; the connection is closed at once. Any failure (no address, refused,
// timed out, cancelled) gives false, never an exception. cancel, when given,
// is looked at every few tens of milliseconds.
bool InternetAvailable(const QString& host, int port, int timeoutMs,
                       const std::atomic<bool>* cancel = nullptr);

struct ProbeTarget
{
    QString host;
    int port = 0;
    bool operator==(const ProbeTarget&) const = default;
};

// Where the probe goes: host:port, unless downloads go through a proxy set in
// the environment (read as libcurl reads it: http_proxy, https_proxy or
// HTTPS_PROXY, all_proxy or ALL_PROXY, the first set). Then a network that
// is reachable only through the proxy is online when the proxy answers, so the
// proxy is probed; a probe host that no_proxy exempts is probed directly.
ProbeTarget probeTarget(const QString& host, int port, const QProcessEnvironment& environment);
