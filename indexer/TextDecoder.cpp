#include "indexer/TextDecoder.h"

#include "indexer/AsciiCase.h"
#include "indexer/Utf8Prefix.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <uchardet/uchardet.h>

namespace {

bool startsWith(std::string_view bytes, std::string_view prefix)
{
    return bytes.substr(0, prefix.size()) == prefix;
}

// "UTF-16LE" when most odd bytes are zero, "UTF-16BE" when most even ones are.
const char* unmarkedUtf16(std::string_view head)
{
    const size_t n = std::min<size_t>(head.size(), 4096) & ~size_t(1);
    if (n < 4)
        return nullptr;
    size_t evenZero = 0, oddZero = 0;
    for (size_t i = 0; i < n; i += 2) {
        evenZero += head[i] == 0;
        oddZero += head[i + 1] == 0;
    }
    const size_t pairs = n / 2;
    if (oddZero * 10 > pairs * 4 && evenZero * 10 < pairs)
        return "UTF-16LE";
    if (evenZero * 10 > pairs * 4 && oddZero * 10 < pairs)
        return "UTF-16BE";
    return nullptr;
}

} // namespace

bool TextDecoder::looksBinary(std::string_view head)
{
    head = head.substr(0, 4096);
    if (startsWith(head, "\xff\xfe") || startsWith(head, "\xfe\xff") || unmarkedUtf16(head))
        return false;
    size_t control = 0;
    for (const char ch : head) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            return true;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1b)
            ++control;
    }
    return control * 10 > head.size();
}

namespace {

// The length of the UTF-8 character at p, 0 when it is none. One cut by end
// is no error as far as it goes: its length is then past end.
size_t characterLength(const unsigned char* p, const unsigned char* end)
{
    if (*p < 0x80)
        return 1;
    int extra = 0;
    unsigned min = 0;
    if ((*p & 0xe0) == 0xc0)
        extra = 1, min = 0x80;
    else if ((*p & 0xf0) == 0xe0)
        extra = 2, min = 0x800;
    else if ((*p & 0xf8) == 0xf0)
        extra = 3, min = 0x10000;
    else
        return 0;
    if (end - p <= extra)
        return std::all_of(p + 1, end, [](unsigned char c) { return (c & 0xc0) == 0x80; })
                   ? static_cast<size_t>(extra) + 1
                   : 0;
    unsigned value = *p & (0x3f >> extra);
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3f);
    }
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return static_cast<size_t>(extra) + 1;
}

} // namespace

bool TextDecoder::isValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        // Most text is ASCII: eight bytes at a time while no high bit is set.
        std::uint64_t block;
        if (end - p >= 8 && (std::memcpy(&block, p, 8), (block & 0x8080808080808080ULL) == 0)) {
            p += 8;
            continue;
        }
        const size_t length = characterLength(p, end);
        if (length == 0)
            return false;
        p += std::min<size_t>(length, static_cast<size_t>(end - p));
    }
    return true;
}

namespace {

// The Western or Cyrillic code page a text most likely uses, from its
// letters: what is left when the detector has no answer.
const char* guessByLetters(std::string_view bytes)
{
    // Cyrillic text is mostly high bytes; cp1251 puts its lower-case letters
    // at E0-FF, KOI8-R at C0-DF. Western text has few high bytes.
    size_t ascii = 0, lowHigh = 0, upperHigh = 0;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
            ++ascii;
        else if (c >= 0xc0 && c <= 0xdf)
            ++lowHigh;
        else if (c >= 0xe0)
            ++upperHigh;
    }
    const size_t high = lowHigh + upperHigh;
    if (high * 2 < ascii + high)
        return "WINDOWS-1252";
    return upperHigh >= lowHigh ? "WINDOWS-1251" : "KOI8-R";
}

// The ISO 8859 code pages leave 80-9F to control characters that no text
// holds; Windows fills them with letters and quotes. A text with such bytes
// that the detector took for ISO 8859 was written with the Windows sibling.
std::string windowsSibling(const std::string& charset, std::string_view bytes)
{
    static const std::pair<const char*, const char*> kSiblings[] = {
        {"iso-8859-1", "WINDOWS-1252"},  {"iso-8859-2", "WINDOWS-1250"},
        {"iso-8859-7", "WINDOWS-1253"},  {"iso-8859-8", "WINDOWS-1255"},
        {"iso-8859-9", "WINDOWS-1254"},  {"iso-8859-13", "WINDOWS-1257"},
        {"iso-8859-15", "WINDOWS-1252"},
    };
    const std::string lowered = asciiLowered(charset);
    for (const auto& [iso, windows] : kSiblings)
        if (lowered == iso)
            return std::any_of(bytes.begin(), bytes.end(),
                               [](char c) {
                                   const auto byte = static_cast<unsigned char>(c);
                                   return byte >= 0x80 && byte <= 0x9f;
                               })
                       ? windows
                       : charset;
    return charset;
}

} // namespace

std::string TextDecoder::guessLegacyCharset(std::string_view bytes)
{
    bytes = bytes.substr(0, 65536);
    // A few letters tell no code page from another: a word or two with an
    // accent is taken for Western, as before the detector.
    constexpr size_t kFewestHighBytes = 4;
    if (static_cast<size_t>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        })) < kFewestHighBytes)
        return guessByLetters(bytes);
    std::string charset;
    if (uchardet_t detector = uchardet_new()) {
        if (uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
            uchardet_data_end(detector);
            charset = uchardet_get_charset(detector);
        }
        uchardet_delete(detector);
    }
    // Its answer counts when it names a legacy charset iconv can read; UTF-8
    // it cannot be, since the text is not valid UTF-8.
    const std::string lowered = asciiLowered(charset);
    if (charset.empty() || lowered == "ascii" || lowered.rfind("utf-", 0) == 0 ||
        !Converter(charset.c_str()).isOpen())
        return guessByLetters(bytes);
    return windowsSibling(charset, bytes);
}

TextDecoder::Converter::Converter(const char* charset)
    // No "//IGNORE": with it glibc skips bad input itself yet still reports
    // EILSEQ, and skipping again here would run past the end.
    : m_cd(iconv_open("UTF-8", charset))
{}

TextDecoder::Converter::~Converter()
{
    if (isOpen())
        iconv_close(static_cast<iconv_t>(m_cd));
}

bool TextDecoder::Converter::isOpen() const
{
    return m_cd != reinterpret_cast<void*>(-1);
}

bool TextDecoder::Converter::feed(std::string_view piece, std::string& out, size_t maxOut)
{
    if (!isOpen() || out.size() >= maxOut)
        return out.size() < maxOut;
    std::string joined;
    if (!m_carry.empty()) {
        joined = m_carry;
        joined.append(piece);
        piece = joined;
        m_carry.clear();
    }
    char* in = const_cast<char*>(piece.data());
    size_t inLeft = piece.size();
    size_t written = out.size();
    bool full = false;
    while (inLeft > 0) {
        // Room for what the piece most likely makes, within the bound; more when it proves short.
        if (out.size() - written < 16) {
            const size_t room = std::min(maxOut - written, std::max<size_t>(inLeft * 2, 64));
            if (room == 0) {
                full = true;
                break;
            }
            std::string larger;
            larger.reserve(written + room);
            larger.append(out, 0, written);
            larger.resize(written + room);
            out.swap(larger);
        }
        char* outPtr = out.data() + written;
        size_t outLeft = out.size() - written;
        const size_t rc = iconv(static_cast<iconv_t>(m_cd), &in, &inLeft, &outPtr, &outLeft);
        written = out.size() - outLeft;
        if (rc != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            if (out.size() >= maxOut) {
                full = true;
                break;
            }
            out.resize(written); // grown on the next turn
        } else if (errno == EILSEQ) {
            ++in, --inLeft; // skip a byte the charset cannot map
        } else {
            m_carry.assign(in, inLeft); // EINVAL: a sequence the next piece completes
            break;
        }
    }
    out.resize(written);
    return !full && written < maxOut;
}

bool TextDecoder::convert(std::string_view bytes, const char* charset, std::string& out,
                          size_t maxOut)
{
    Converter converter(charset);
    if (!converter.isOpen())
        return false;
    converter.feed(bytes, out, out.size() + maxOut);
    return true;
}

TextDecoder::Decoding TextDecoder::decodingFor(std::string_view head,
                                               std::string_view declaredCharset)
{
    Decoding decoding;
    if (startsWith(head, "\xef\xbb\xbf")) {
        decoding.skip = 3;
        head.remove_prefix(3);
    } else if (startsWith(head, "\xff\xfe")) {
        return {2, "UTF-16LE"};
    } else if (startsWith(head, "\xfe\xff")) {
        return {2, "UTF-16BE"};
    } else if (const char* utf16 = unmarkedUtf16(head)) {
        return {0, utf16};
    }
    const std::string declared = asciiLowered(declaredCharset);
    if (!declared.empty() && declared != "utf-8" && declared != "utf8" && declared != "us-ascii" &&
        Converter(declared.c_str()).isOpen()) {
        decoding.charset = declared;
        return decoding;
    }
    if (!isValidUtf8(head))
        decoding.charset = guessLegacyCharset(head);
    return decoding;
}

std::string TextDecoder::toUtf8(std::string_view bytes, std::string_view declaredCharset,
                                size_t maxOut)
{
    const Decoding decoding = decodingFor(bytes, declaredCharset);
    bytes.remove_prefix(std::min(decoding.skip, bytes.size()));
    std::string out;
    if (decoding.charset.empty()) {
        out.assign(bytes.substr(0, utf8Prefix(bytes, maxOut)));
        return out;
    }
    convert(bytes, decoding.charset.c_str(), out, maxOut);
    return out;
}
