#include "indexer/StoredText.h"

#include "indexer/ExtractionLimits.h"
#include "indexer/Utf8Prefix.h"

#include <memory>
#include <zstd.h>

namespace {

// Fast enough to keep up with extraction; higher levels gain little on text.
constexpr int kLevel = 3;

// The size the value says its text has, checked before anything is allocated.
std::optional<size_t> declaredSize(std::string_view stored)
{
    const unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size == 0 ||
        size > ExtractionLimits{}.maxTextBytes)
        return std::nullopt;
    return static_cast<size_t>(size);
}

} // namespace

QByteArray StoredText::compress(std::string_view text)
{
    if (text.size() > kKeptBytes)
        text = text.substr(0, utf8Prefix(text, kKeptBytes));
    if (text.empty())
        return {};
    // One context per thread, kept: making one per text costs more than
    // compressing the kilobyte or two of a typical small file. Its parameters
    // stay set from one text to the next; setting them again costs nothing.
    thread_local const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(
        ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!context ||
        ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kLevel)) ||
        ZSTD_isError(ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1)))
        return {};
    QByteArray stored(static_cast<qsizetype>(ZSTD_compressBound(text.size())), Qt::Uninitialized);
    const size_t size = ZSTD_compress2(
        context.get(), stored.data(), static_cast<size_t>(stored.size()), text.data(), text.size());
    if (ZSTD_isError(size))
        return {};
    stored.resize(static_cast<qsizetype>(size));
    return stored;
}

bool StoredText::holdsWhole(const QByteArray& stored, std::string_view text)
{
    if (text.empty())
        return stored.isEmpty();
    return declaredSize(std::string_view(stored.constData(), static_cast<size_t>(stored.size()))) ==
           text.size();
}

std::optional<std::string> StoredText::decompressStart(std::string_view stored, size_t maxBytes)
{
    const std::optional<size_t> size = declaredSize(stored);
    if (!size)
        return std::nullopt;
    if (*size <= maxBytes)
        return decompress(stored);
    const std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(),
                                                                            ZSTD_freeDStream);
    if (!stream)
        return std::nullopt;
    std::string text(maxBytes, '\0');
    ZSTD_inBuffer in{stored.data(), stored.size(), 0};
    ZSTD_outBuffer out{text.data(), text.size(), 0};
    while (out.pos < out.size) {
        const size_t before = out.pos;
        const size_t rc = ZSTD_decompressStream(stream.get(), &out, &in);
        // Damaged, ended before its declared size, or cut short: no text.
        if (ZSTD_isError(rc) ||
            (out.pos < out.size && (rc == 0 || (in.pos == in.size && out.pos == before))))
            return std::nullopt;
    }
    return text;
}

std::optional<std::string> StoredText::decompressChecked(std::string_view stored)
{
    // The frame header's descriptor follows the 4-byte magic number; its bit 2
    // says the frame ends in a checksum of the content (RFC 8878, 3.1.1.1.1).
    constexpr unsigned char kChecksumFlag = 0x04;
    if (stored.size() < 5 || !(static_cast<unsigned char>(stored[4]) & kChecksumFlag))
        return std::nullopt;
    // One frame and nothing after it: decompress reads the first frame only.
    if (ZSTD_findFrameCompressedSize(stored.data(), stored.size()) != stored.size())
        return std::nullopt;
    return decompress(stored);
}

std::optional<std::string> StoredText::decompress(std::string_view stored)
{
    const std::optional<size_t> size = declaredSize(stored);
    if (!size)
        return std::nullopt;
    std::string text(*size, '\0');
    const size_t written = ZSTD_decompress(text.data(), text.size(), stored.data(), stored.size());
    if (ZSTD_isError(written) || written != text.size())
        return std::nullopt;
    return text;
}
