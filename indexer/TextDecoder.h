#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Turns the bytes of a text file into UTF-8: a byte-order mark wins, then a
// charset the document declares, then valid UTF-8; anything else is taken as a
// legacy charset guessed by uchardet (Greek, Central European, Cyrillic, CJK
// and others). UTF-16 without a mark is recognised by its zero bytes.
// Every conversion is bounded by the UTF-8 it may make (maxOut): a hostile
// file costs no more than that, whatever its size.
namespace TextDecoder {

// Empty when the bytes look binary (zero bytes that are no UTF-16).
bool looksBinary(std::string_view head);
std::string toUtf8(std::string_view bytes, std::string_view declaredCharset, size_t maxOut);
bool isValidUtf8(std::string_view bytes);
// The legacy charset (a code page, or a multi-byte CJK encoding) the text
// most likely uses, as iconv names it: uchardet's guess, the Western or
// Cyrillic code page by its letters when it has none.
std::string guessLegacyCharset(std::string_view bytes);
// iconv conversion appended to out, stopping before out would pass maxOut
// bytes; invalid sequences are skipped. False when the charset is unknown.
bool convert(std::string_view bytes, const char* charset, std::string& out, size_t maxOut);

// How a text's bytes become UTF-8, chosen from its first bytes as toUtf8 does.
struct Decoding
{
    size_t skip = 0;     // a byte-order mark
    std::string charset; // empty: the bytes are UTF-8 already
};
// head is what the output can be made from (at least maxOut bytes, when the
// text has them): whether it is valid UTF-8 decides, not bytes never used.
Decoding decodingFor(std::string_view head, std::string_view declaredCharset);

// Converts a text read in pieces: a sequence cut at the end of one piece is
// completed by the next.
class Converter
{
public:
    // Not isOpen() for a charset iconv does not know.
    explicit Converter(const char* charset);
    ~Converter();
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool isOpen() const;
    // Appends the UTF-8 of the next piece to out, never making out longer than
    // maxOut; false once it is full, when the rest need not be read.
    bool feed(std::string_view piece, std::string& out, size_t maxOut);

private:
    void* m_cd;
    std::string m_carry; // the start of a sequence the last piece cut
};

} // namespace TextDecoder
