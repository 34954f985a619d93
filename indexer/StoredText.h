#pragma once

#include <QByteArray>

#include <optional>
#include <string>
#include <string_view>

// A file's extracted text as the catalogue keeps it for excerpts, and to take
// its words out of the index again when it is kept whole: one zstd frame that
// declares its size, so a value is checked before anything is allocated for
// it, and carries a checksum of the text.
namespace StoredText {

// How much of a text is kept: all an excerpt ever reads. Catalogues written
// before kept up to the whole text cap, and those values still read.
constexpr size_t kKeptBytes = 512u << 10;

// The text's first kKeptBytes at most, cut at a character boundary; empty for
// an empty text (nothing is kept).
QByteArray compress(std::string_view text);
// Whether stored, compress's value for text, holds all of it: the text was
// no longer than kKeptBytes (an empty text is held by an empty value).
bool holdsWhole(const QByteArray& stored, std::string_view text);
// Nothing for a damaged value, one that does not declare its size, or one
// larger than any text the extraction keeps.
std::optional<std::string> decompress(std::string_view stored);
// As decompress, and nothing for a value without its checksum either: the
// text to take a file's words out of the index with, where damage that still
// decompresses would leave the index wrong without a sign. Values written
// before the checksum are never read this way.
std::optional<std::string> decompressChecked(std::string_view stored);
// At most maxBytes from the start of the text (possibly cut inside a
// character), decompressing no more than that; nothing as above.
std::optional<std::string> decompressStart(std::string_view stored, size_t maxBytes);

} // namespace StoredText
