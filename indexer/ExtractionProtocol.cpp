/*
 * Turns read requests and their results into flat byte strings and moves them over a descriptor as
 * length-prefixed frames. Writer appends each number as 8 bytes, low byte first, and each string
 * as its length then its bytes. Reader takes them back in the same order. Each encode and its
 * decode must list the same fields in the same order. Decoders read every field and then check
 * complete() once, so one short or oversized field rejects the whole message.
 */
#include "indexer/ExtractionProtocol.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class Writer
{
public:
    // Every number is widened to 64 bits; a negative value comes out sign-extended (-1 is eight
    // 0xff bytes) and the decoder's cast back to long long restores it.
    template <typename Number> Writer& number(Number value)
    {
        const auto wide = static_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            m_bytes += static_cast<char>((wide >> shift) & 0xff);
        return *this;
    }
    Writer& bytes(std::string_view text)
    {
        number(text.size());
        m_bytes.append(text);
        return *this;
    }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

// Reads what a Writer wrote; any shortfall makes it fail for good.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    std::uint64_t number()
    {
        // Written as remaining bytes rather than m_at + 8 so the sum cannot wrap; m_at never
        // passes the size.
        if (m_bytes.size() - m_at < 8) {
            m_failed = true;
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= static_cast<std::uint64_t>(static_cast<unsigned char>(m_bytes[m_at + i]))
                     << (8 * i);
        m_at += 8;
        return value;
    }
    // The view points into the caller's message, which must outlive it.
    std::string_view bytes(size_t maxSize)
    {
        const std::uint64_t size = number();
        // Once m_failed is set it stays set, even if later fields would read, so complete()
        // reports the first shortfall.
        if (m_failed || size > maxSize || size > m_bytes.size() - m_at) {
            m_failed = true;
            return {};
        }
        const std::string_view text = m_bytes.substr(m_at, size);
        m_at += size;
        return text;
    }
    bool complete() const { return !m_failed && m_at == m_bytes.size(); }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
    bool m_failed = false;
};

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        // A person trying the worker at a terminal gives it no socket.
        if (sent < 0 && errno == ENOTSOCK)
            sent = ::write(fd, data, size);
        if (sent < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as failure, so the loop cannot spin forever.
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of zero is the end of the stream; a frame cut short returns false.
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

std::string ExtractionProtocol::encode(const Request& request)
{
    const ExtractionLimits& limits = request.limits;
    return Writer()
        .bytes(request.path)
        .number(request.size)
        .number(limits.maxTextBytes)
        .number(limits.maxMarkupBytes)
        .number(limits.maxRawBytes)
        .number(limits.maxContainerBytes)
        .number(limits.maxPdfBytes)
        .number(limits.maxPdfHeapBytes)
        .number(limits.maxTime.count())
        .take();
}

std::optional<ExtractionProtocol::Request>
ExtractionProtocol::decodeRequest(std::string_view message)
{
    Reader reader(message);
    Request request;
    // The path is copied out of the message here, so the Request outlives the message.
    request.path = reader.bytes(kMaxRequestBytes);
    request.size = static_cast<long long>(reader.number());
    ExtractionLimits& limits = request.limits;
    limits.maxTextBytes = reader.number();
    limits.maxMarkupBytes = reader.number();
    limits.maxRawBytes = reader.number();
    limits.maxContainerBytes = reader.number();
    limits.maxPdfBytes = reader.number();
    limits.maxPdfHeapBytes = reader.number();
    limits.maxTime = std::chrono::milliseconds(static_cast<long long>(reader.number()));
    // A NUL inside the path would cut it short in any C file call given path.c_str().
    if (!reader.complete() || request.path.find('\0') != std::string::npos)
        return std::nullopt;
    return request;
}

std::string ExtractionProtocol::encode(const Extraction& extraction)
{
    return Writer()
        .number((extraction.truncated ? 1 : 0) | (extraction.failed ? 2 : 0))
        .number(extraction.bytesRead)
        .bytes(extraction.format)
        .bytes(extraction.text)
        .take();
}

std::optional<Extraction> ExtractionProtocol::decodeExtraction(std::string_view message,
                                                               size_t maxText)
{
    Reader reader(message);
    Extraction extraction;
    const std::uint64_t flags = reader.number();
    extraction.truncated = (flags & 1) != 0;
    extraction.failed = (flags & 2) != 0;
    extraction.bytesRead = static_cast<long long>(reader.number());
    // A format longer than 64 bytes fails the whole decode.
    extraction.format = reader.bytes(64);
    extraction.text = reader.bytes(maxText);
    // Flags above 3 carry bits this decoder does not know, so the message is refused.
    if (!reader.complete() || flags > 3)
        return std::nullopt;
    return extraction;
}

std::string ExtractionProtocol::framed(const std::string& message)
{
    std::string frame;
    frame.reserve(message.size() + 4);
    const auto size = static_cast<std::uint32_t>(message.size());
    // The length goes low byte first, e.g. 300 is sent as 2c 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        frame += static_cast<char>((size >> shift) & 0xff);
    frame += message;
    return frame;
}

bool ExtractionProtocol::writeMessage(int fd, const std::string& message)
{
    const std::string frame = framed(message);
    return writeAll(fd, frame.data(), frame.size());
}

std::optional<std::string> ExtractionProtocol::readMessage(int fd, size_t maxBytes)
{
    unsigned char header[4];
    if (!readAll(fd, reinterpret_cast<char*>(header), sizeof header))
        return std::nullopt;
    // header[3] is widened before the shift by 24, so a high top byte cannot overflow int.
    const size_t size =
        header[0] | (header[1] << 8) | (header[2] << 16) | (static_cast<size_t>(header[3]) << 24);
    // An oversized length is refused before the buffer is allocated.
    if (size > maxBytes)
        return std::nullopt;
    std::string message(size, '\0');
    if (!readAll(fd, message.data(), size))
        return std::nullopt;
    return message;
}
