/*
 * Extracts text from zip-based documents. For each container kind it chooses which members to read
 * and in what order, then passes each one through MarkupText into a single output string.
 * membersMatching selects members by prefix and suffix and sorts them with naturalLess. roomLeft
 * keeps the text this call appends within maxTextBytes, counted from where the call began.
 * appendContainer stops early when the deadline passes, the archive's decompression budget runs
 * out or the markup appender reports a cut, and it reports the archive's bytes read on every way
 * out.
 */
#include "indexer/DocumentText.h"

#include "indexer/MarkupText.h"
#include "indexer/TextDecoder.h"
#include "indexer/ZipArchive.h"

#include <algorithm>

namespace {

// Only text appended after start counts. With maxTextBytes 100, start 20 and out.size() 90, used
// is 70, leaving 30; at 100 or more used, 0 is left.
size_t roomLeft(const std::string& out, size_t start, const ExtractionLimits& limits)
{
    const size_t used = out.size() - start;
    return used >= limits.maxTextBytes ? 0 : limits.maxTextBytes - used;
}

// Member names in their natural order, so slide10 follows slide9.
bool naturalLess(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            // Digit runs compare by length first, so "9" sorts before "10", and equal lengths
            // compare digit by digit. Leading zeros add length, so "7" sorts before "07".
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            i = ei, j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i, ++j;
    }
    // One name ran out: the one with fewer characters left is smaller, so "slide" sorts before
    // "slide1".
    return a.size() - i < b.size() - j;
}

std::vector<std::string> membersMatching(const ZipArchive& zip, const std::string& prefix,
                                         const std::vector<std::string>& suffixes)
{
    std::vector<std::string> found;
    for (const std::string& name : zip.names()) {
        // rfind at position 0 is a starts-with test; an empty prefix matches every name.
        if (name.rfind(prefix, 0) != 0)
            continue;
        for (const std::string& suffix : suffixes)
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                found.push_back(name);
                break;
            }
    }
    std::sort(found.begin(), found.end(), naturalLess);
    return found;
}

} // namespace

bool DocumentText::appendContainer(const std::string& path, Container kind,
                                   const ExtractionLimits& limits, const Deadline& deadline,
                                   std::string& out, long long& bytesRead)
{
    ZipArchive zip(path, limits.maxContainerBytes);
    // Its destructor copies the archive's byte count into bytesRead on every return path,
    // including the early ones.
    struct Count
    {
        const ZipArchive& zip;
        long long& bytesRead;
        ~Count() { bytesRead = zip.bytesRead(); }
    } count{zip, bytesRead};
    // An archive that will not open gives no text, but no limit cut it short, hence true.
    if (!zip.isOpen())
        return true;
    std::vector<std::string> members;
    MarkupText::Dialect dialect = MarkupText::Dialect::Office;
    switch (kind) {
    case Container::OpenDocument:
        members = {"meta.xml", "content.xml"};
        break;
    case Container::WordDocument:
        members = membersMatching(zip, "word/header", {".xml"});
        // The body first, then headers in natural order, then footnotes.
        members.insert(members.begin(), "word/document.xml");
        for (const auto& more : membersMatching(zip, "word/footnotes", {".xml"}))
            members.push_back(more);
        break;
    case Container::Workbook:
        members = membersMatching(zip, "xl/worksheets/sheet", {".xml"});
        // Shared strings come before the sheets.
        members.insert(members.begin(), "xl/sharedStrings.xml");
        break;
    case Container::Presentation:
        members = membersMatching(zip, "ppt/slides/slide", {".xml"});
        for (const auto& notes : membersMatching(zip, "ppt/notesSlides/", {".xml"}))
            members.push_back(notes);
        break;
    case Container::Epub:
        // Every HTML-like member in the archive, read in natural name order as HTML.
        members = membersMatching(zip, "", {".xhtml", ".html", ".htm"});
        dialect = MarkupText::Dialect::Html;
        break;
    }

    const size_t start = out.size();
    for (const std::string& member : members) {
        if (deadline.passed())
            return false;
        std::string xml;
        // A failed read that still produced some bytes is used. An empty failed read is skipped,
        // unless the archive's budget is spent.
        if (!zip.read(member, xml) && xml.empty()) {
            if (zip.exhausted())
                return false;
            continue;
        }
        // Members are UTF-8 or say otherwise in their prolog.
        const std::string charset = MarkupText::declaredCharset(xml);
        // The conversion is bounded by maxMarkupBytes.
        if (!charset.empty() && charset != "utf-8")
            xml = TextDecoder::toUtf8(xml, charset, limits.maxMarkupBytes);
        if (!MarkupText::appendText(xml, dialect, out, roomLeft(out, start, limits)))
            return false;
        // Checked after each member, so no further member is attempted once the budget is spent.
        if (zip.exhausted())
            return false;
    }
    return true;
}
