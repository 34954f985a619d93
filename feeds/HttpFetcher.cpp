/*
 * Fetches one URL per call with a new libcurl easy handle. fetch() sets limits on protocols,
 * redirects, time and size, and adds If-Modified-Since when asked. Callbacks collect the body and
 * the final response's Expires and Last-Modified into a Transfer on its stack. The progress
 * callback aborts the transfer once the cancel flag is raised. Every failure becomes FeedError:
 * curl errors, oversized answers, and statuses outside 2xx other than 304. download() is fetch()
 * without a condition, keeping only the body.
 */
#include "feeds/HttpFetcher.h"

#include "feeds/ConnectivityProbe.h"
#include "feeds/FeedError.h"

#include <QProcessEnvironment>

#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

// Shared by the three callbacks of one transfer through their user pointer; it lives on fetch()'s
// stack for the whole curl_easy_perform call.
struct Transfer
{
    QByteArray body;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancel = nullptr;
    QByteArray expires;
    QByteArray lastModified;
};

// Keeps the caching headers of the last answer (a redirect's are dropped).
size_t readHeader(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(bytes)).trimmed();
    // Each response, a redirect's too, begins with a status line, so clearing here leaves only the
    // last response's headers.
    if (line.startsWith("HTTP/")) {
        transfer->expires.clear();
        transfer->lastModified.clear();
    }
    // Lines without a name before a colon, such as the status line and the blank line ending the
    // headers, are passed over.
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (name == "expires")
            transfer->expires = line.mid(colon + 1).trimmed();
        else if (name == "last-modified")
            transfer->lastModified = line.mid(colon + 1).trimmed();
    }
    // Any other return value would make curl abort, so every line is accepted, used or not.
    return bytes;
}

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never grows past maxBytes. With maxBytes at 4 MiB, a
    // body 100 bytes short of it and a 200-byte chunk, the chunk is refused. This also bounds
    // answers whose size was not announced ahead.
    if (transfer->body.size() + static_cast<qint64>(bytes) > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* transfer = static_cast<Transfer*>(user);
    // A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which fetch() turns
    // into a FeedError. A relaxed load suffices because only the flag itself is read.
    return transfer->cancel && transfer->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

void initialiseCurlOnce()
{
    // curl_global_init is not thread-safe, and several workers may start downloads at once;
    // call_once runs it a single time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

HttpFetcher::HttpFetcher(QString probeHost, int probePort, FetchLimits limits,
                         const std::atomic<bool>* cancel)
    : m_probeHost(std::move(probeHost)), m_probePort(probePort), m_limits(limits), m_cancel(cancel)
{}

bool HttpFetcher::InternetAvailable()
{
    // Downloads honour a proxy of the environment; so does the probe.
    const ProbeTarget target =
        probeTarget(m_probeHost, m_probePort, QProcessEnvironment::systemEnvironment());
    // The cancel flag goes to the probe as well, so a probe also ends early when it is raised.
    return ::InternetAvailable(target.host, target.port, kProbeTimeoutMs, m_cancel);
}

QByteArray HttpFetcher::download(const QString& url)
{
    // No If-Modified-Since is sent, and only the body is kept.
    return fetch({url, {}}).body;
}

FetchAnswer HttpFetcher::fetch(const FetchRequest& request)
{
    const QString& url = request.url;
    initialiseCurlOnce();
    // The deleter cleans the handle up on every way out, the throws below included.
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw FeedError(QStringLiteral("Cannot start a download"));
    Transfer transfer;
    transfer.maxBytes = m_limits.maxBytes;
    transfer.cancel = m_cancel;
    const QByteArray address = url.toUtf8();
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    // Restricted to http and https, after redirects too, so a redirect cannot lead to file: or any
    // other scheme.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(m_limits.maxRedirects));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(m_limits.connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(m_limits.totalTimeoutMs));
    // An answer whose announced size is too large fails at once with CURLE_FILESIZE_EXCEEDED;
    // writeBody() covers the rest.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBytes));
    // Statuses of 400 and up become a perform error and reach the code != CURLE_OK branch; the
    // status check further down covers the others.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // Signals would reach other threads of the program; timeouts work without them.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Empty text asks for every encoding curl supports. curl decodes it before writeBody() sees
    // it, so maxBytes counts decoded bytes.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr,
                                                                        &curl_slist_free_all);
    // Only a header's printable text goes out: a line break would start another.
    const QByteArray since = request.ifModifiedSince.trimmed();
    // "Tue, 15 Nov 1994 08:12:31 GMT" passes. Text holding a control character is dropped whole,
    // and the request goes out without a condition.
    if (!since.isEmpty() &&
        std::all_of(since.begin(), since.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
        headers.reset(curl_slist_append(nullptr, ("If-Modified-Since: " + since).constData()));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // The transfer-info callback is called only with progress switched on, so cancelling depends
    // on this line.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    char message[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);

    const CURLcode code = curl_easy_perform(handle);
    // tooLarge is checked first: when writeBody() refuses a chunk, curl reports only a write
    // error, and the size would go unnamed.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw FeedError(QStringLiteral("The answer of %1 is larger than %2 bytes")
                            .arg(url)
                            .arg(m_limits.maxBytes));
    if (code != CURLE_OK) {
        // curl's own detailed message when it filled the buffer, else the generic text of the
        // code.
        const QString reason =
            message[0] ? QString::fromUtf8(message) : QString::fromUtf8(curl_easy_strerror(code));
        throw FeedError(QStringLiteral("Download of %1 failed: %2").arg(url, reason));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    FetchAnswer answer;
    answer.status = static_cast<int>(status);
    // A file or a server that said nothing of itself: take it as plain success.
    if (answer.status == 0)
        answer.status = 200;
    // 304 passes with an empty body, so the caller can keep its cached answer. 204 passes; a 302
    // left unfollowed, for want of a Location, throws.
    if (answer.status != 304 && (answer.status < 200 || answer.status > 299))
        throw FeedError(QStringLiteral("Download of %1 failed: status %2").arg(url).arg(status));
    answer.body = transfer.body;
    answer.expires = transfer.expires;
    answer.lastModified = transfer.lastModified;
    return answer;
}
