#include "indexer/TextExtractor.h"

#include "indexer/AsciiCase.h"
#include "indexer/DocumentText.h"
#include "indexer/MarkupText.h"
#include "indexer/PdfText.h"
#include "indexer/RtfText.h"
#include "indexer/TextDecoder.h"
#include "indexer/Utf8Prefix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind
{
    Text,
    Html,
    Xml,
    Rtf,
    Pdf,
    OpenDocument,
    WordDocument,
    Workbook,
    Presentation,
    Epub,
    Binary,
};

struct ExtensionKind
{
    std::string_view extension;
    Kind kind;
};

constexpr ExtensionKind kExtensions[] = {
    {"html", Kind::Html},         {"htm", Kind::Html},          {"xhtml", Kind::Html},
    {"shtml", Kind::Html},        {"xht", Kind::Html},          {"xml", Kind::Xml},
    {"svg", Kind::Xml},           {"xsl", Kind::Xml},           {"xslt", Kind::Xml},
    {"xsd", Kind::Xml},           {"rss", Kind::Xml},           {"atom", Kind::Xml},
    {"docbook", Kind::Xml},       {"rtf", Kind::Rtf},           {"pdf", Kind::Pdf},
    {"odt", Kind::OpenDocument},  {"ods", Kind::OpenDocument},  {"odp", Kind::OpenDocument},
    {"odg", Kind::OpenDocument},  {"ott", Kind::OpenDocument},  {"ots", Kind::OpenDocument},
    {"otp", Kind::OpenDocument},  {"docx", Kind::WordDocument}, {"docm", Kind::WordDocument},
    {"dotx", Kind::WordDocument}, {"xlsx", Kind::Workbook},     {"xlsm", Kind::Workbook},
    {"pptx", Kind::Presentation}, {"pptm", Kind::Presentation}, {"epub", Kind::Epub},
};

// Formats with no words to find: read neither their bytes nor their names' contents.
constexpr std::array<std::string_view, 52> kBinaryExtensions = {
    "png",  "jpg", "jpeg",   "gif",  "bmp", "ico", "webp",  "tif", "tiff", "psd",  "xcf",
    "mp3",  "ogg", "oga",    "flac", "wav", "m4a", "opus",  "mp4", "mkv",  "avi",  "mov",
    "webm", "zip", "gz",     "bz2",  "xz",  "zst", "7z",    "rar", "tar",  "iso",  "img",
    "so",   "o",   "a",      "bin",  "exe", "dll", "class", "jar", "pyc",  "woff", "woff2",
    "ttf",  "otf", "sqlite", "db",   "deb", "rpm", "qcow2", "wasm"};

std::string lowerExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return {};
    return asciiLowered(path.substr(dot + 1));
}

// The formats read by the document library.
bool isDocument(Kind kind)
{
    return kind == Kind::Pdf || kind == Kind::OpenDocument || kind == Kind::WordDocument ||
           kind == Kind::Workbook || kind == Kind::Presentation || kind == Kind::Epub;
}

// A file read from its start in pieces.
class FileReader
{
public:
    explicit FileReader(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK))
    {
        struct stat info
        {};
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && info.st_size >= 0)
            m_size = static_cast<size_t>(info.st_size);
    }
    ~FileReader()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The last read found the end of the file: a small file is read whole
    // with its head, and nothing more needs asking.
    bool atEnd() const { return m_atEnd; }
    // Appends up to max more bytes; false on a read error. Fewer at the end of the file.
    bool read(size_t max, std::string& out)
    {
        const size_t end = out.size() + max;
        while (out.size() < end) {
            // Sized by the file, so a small file does not pay for clearing a large buffer.
            const size_t want = std::min<size_t>(
                end - out.size(),
                std::max<size_t>(m_size > m_offset ? m_size - m_offset + 1 : 0, 65536));
            const size_t at = out.size();
            out.resize(at + want);
            const ssize_t got = ::read(m_fd, out.data() + at, want);
            out.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
            if (got < 0 && errno == EINTR)
                continue;
            m_atEnd = got == 0;
            if (got <= 0)
                return got == 0;
            m_offset += static_cast<size_t>(got);
        }
        return true;
    }
    // Reads on until out holds max bytes or the file ends; false on a read error.
    bool fillTo(size_t max, std::string& out)
    {
        return m_atEnd || out.size() >= max || read(max - out.size(), out);
    }

private:
    int m_fd;
    size_t m_size = 0;
    size_t m_offset = 0;
    bool m_atEnd = false;
};

// The UTF-8 of a text or markup file, at most maxOut bytes of it: only what
// becomes output is read and decoded, in pieces, so a file of any size or
// charset costs about maxOut twice. bytes holds what was read of the file
// already (its head, counted in result); taken. False when the file cannot be read.
bool readAsUtf8(FileReader& file, std::string bytes, bool markup, const ExtractionLimits& limits,
                std::string& text, Extraction& result)
{
    // Enough to decide the charset on what will be used, and a sequence cut at its end.
    const size_t maxOut = markup ? limits.maxMarkupBytes : limits.maxTextBytes;
    const size_t wanted = std::min(maxOut + 4, limits.maxRawBytes);
    // The head may hold more than is wanted (small limits): then the file goes on.
    const bool headCut = bytes.size() > wanted;
    if (headCut)
        bytes.resize(wanted);
    const size_t head = bytes.size();
    if (!file.fillTo(wanted, bytes))
        return false;
    result.bytesRead += static_cast<long long>(bytes.size() - head);
    const TextDecoder::Decoding decoding =
        TextDecoder::decodingFor(bytes, markup ? MarkupText::declaredCharset(bytes) : "");
    const std::string_view start =
        std::string_view(bytes).substr(std::min(decoding.skip, bytes.size()));
    // A byte past those read tells that the file goes on.
    const auto goesOn = [&file, headCut] {
        std::string probe;
        return headCut || (!file.atEnd() && file.read(1, probe) && !probe.empty());
    };
    if (decoding.charset.empty()) {
        const size_t used = utf8Prefix(start, maxOut);
        result.truncated = used < start.size() || goesOn();
        bytes.erase(0, decoding.skip);
        bytes.resize(used);
        text = std::move(bytes);
        return true;
    }
    TextDecoder::Converter converter(decoding.charset.c_str());
    bool room = converter.feed(start, text, maxOut);
    size_t read = bytes.size();
    bytes.clear();
    while (room && read < limits.maxRawBytes) {
        bytes.clear();
        if (!file.read(std::min<size_t>(1u << 20, limits.maxRawBytes - read), bytes) ||
            bytes.empty())
            break;
        read += bytes.size();
        result.bytesRead += static_cast<long long>(bytes.size());
        room = converter.feed(bytes, text, maxOut);
    }
    result.truncated = !room || (read >= limits.maxRawBytes && goesOn());
    return true;
}

Kind kindOf(const std::string& extension, std::string_view head)
{
    // Content first: a PDF or RTF under another name is still one.
    if (head.substr(0, 5) == "%PDF-")
        return Kind::Pdf;
    if (head.substr(0, 5) == "{\\rtf")
        return Kind::Rtf;
    for (const auto& entry : kExtensions)
        if (entry.extension == extension)
            return entry.kind;
    if (std::find(kBinaryExtensions.begin(), kBinaryExtensions.end(), extension) !=
        kBinaryExtensions.end())
        return Kind::Binary;
    if (head.substr(0, 4) == "PK\x03\x04")
        return Kind::Binary;
    if (TextDecoder::looksBinary(head))
        return Kind::Binary;
    // Markup without a telling extension.
    const std::string start = asciiLowered(head.substr(0, 256));
    const size_t first = start.find_first_not_of(" \t\r\n\xef\xbb\xbf");
    if (first != std::string::npos) {
        const std::string_view lead = std::string_view(start).substr(first);
        if (lead.rfind("<!doctype html", 0) == 0 || lead.rfind("<html", 0) == 0)
            return Kind::Html;
        if (lead.rfind("<?xml", 0) == 0)
            return start.find("<html", first) != std::string::npos ? Kind::Html : Kind::Xml;
    }
    return Kind::Text;
}

const char* formatName(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return "text";
    case Kind::Html:
        return "html";
    case Kind::Xml:
        return "xml";
    case Kind::Rtf:
        return "rtf";
    case Kind::Pdf:
        return "pdf";
    case Kind::OpenDocument:
        return "opendocument";
    case Kind::WordDocument:
        return "docx";
    case Kind::Workbook:
        return "xlsx";
    case Kind::Presentation:
        return "pptx";
    case Kind::Epub:
        return "epub";
    case Kind::Binary:
        return "binary";
    }
    return "unknown";
}

} // namespace

bool TextExtractor::isDocumentName(std::string_view nativePath)
{
    const std::string extension = lowerExtension(nativePath);
    for (const auto& entry : kExtensions)
        if (entry.extension == extension)
            return isDocument(entry.kind);
    return false;
}

Extraction TextExtractor::extract(const std::string& path, long long size,
                                  DocumentReader* documents) const
{
    Extraction result;
    const Deadline deadline(m_limits.maxTime);
    // One open for the head and the rest: most files are small, read whole with their head.
    FileReader file(path);
    std::string head;
    if (!file.isOpen() || !file.read(4096, head)) {
        result.failed = true;
        result.format = "unreadable";
        return result;
    }
    result.bytesRead = static_cast<long long>(head.size());
    const Kind kind = kindOf(lowerExtension(path), head);
    if (isDocument(kind) && documents)
        if (std::optional<Extraction> elsewhere = documents->read(path, size, m_limits))
            return std::move(*elsewhere);
    result.format = formatName(kind);
    std::string& out = result.text;
    const size_t maxText = m_limits.maxTextBytes;

    switch (kind) {
    case Kind::Binary:
        break;
    case Kind::Text:
    case Kind::Html:
    case Kind::Xml: {
        std::string text;
        if (!readAsUtf8(file, std::move(head), kind != Kind::Text, m_limits, text, result)) {
            result.failed = true;
            break;
        }
        const bool complete =
            kind == Kind::Text
                ? MarkupText::appendPlain(text, out, maxText)
                : MarkupText::appendText(text,
                                         kind == Kind::Html ? MarkupText::Dialect::Html
                                                            : MarkupText::Dialect::Xml,
                                         out, maxText);
        result.truncated = result.truncated || !complete;
        break;
    }
    case Kind::Rtf: {
        std::string bytes = std::move(head);
        if (!file.fillTo(m_limits.maxRawBytes, bytes)) {
            result.failed = true;
            break;
        }
        // Counted before the cut: the head alone may hold more than the limit.
        result.bytesRead = static_cast<long long>(bytes.size());
        if (bytes.size() > m_limits.maxRawBytes)
            bytes.resize(m_limits.maxRawBytes);
        result.truncated = size > static_cast<long long>(m_limits.maxRawBytes);
        result.truncated = !RtfText::appendText(bytes, out, maxText) || result.truncated;
        break;
    }
    case Kind::Pdf:
        if (size > static_cast<long long>(m_limits.maxPdfBytes)) {
            result.truncated = true;
            break;
        }
        // The library reads what the pages need, near enough all of it.
        result.bytesRead += size;
        result.truncated = !PdfText::append(path, m_limits, deadline, out);
        break;
    case Kind::OpenDocument:
    case Kind::WordDocument:
    case Kind::Workbook:
    case Kind::Presentation:
    case Kind::Epub: {
        using Container = DocumentText::Container;
        const Container container = kind == Kind::OpenDocument   ? Container::OpenDocument
                                    : kind == Kind::WordDocument ? Container::WordDocument
                                    : kind == Kind::Workbook     ? Container::Workbook
                                    : kind == Kind::Presentation ? Container::Presentation
                                                                 : Container::Epub;
        long long containerBytes = 0;
        result.truncated = !DocumentText::appendContainer(path, container, m_limits, deadline, out,
                                                          containerBytes);
        result.bytesRead += containerBytes;
        break;
    }
    }
    return result;
}
