#include "indexer/StoredText.h"

#include "indexer/ExtractionLimits.h"

#include <zstd.h>

namespace {

// Fast enough to keep up with extraction; higher levels gain little on text.
constexpr int kLevel = 3;

} // namespace

QByteArray StoredText::compress(std::string_view text)
{
    if (text.empty())
        return {};
    QByteArray stored(static_cast<qsizetype>(ZSTD_compressBound(text.size())), Qt::Uninitialized);
    const size_t size = ZSTD_compress(stored.data(), static_cast<size_t>(stored.size()),
                                      text.data(), text.size(), kLevel);
    if (ZSTD_isError(size))
        return {};
    stored.resize(static_cast<qsizetype>(size));
    return stored;
}

std::optional<std::string> StoredText::decompress(std::string_view stored)
{
    const unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size == 0 ||
        size > ExtractionLimits{}.maxTextBytes)
        return std::nullopt;
    std::string text(static_cast<size_t>(size), '\0');
    const size_t written = ZSTD_decompress(text.data(), text.size(), stored.data(), stored.size());
    if (ZSTD_isError(written) || written != text.size())
        return std::nullopt;
    return text;
}
