// An Atom feed document and its dates.
#include "feeds/NewsDocument.h"
#include "fuzz/targets/FuzzSupport.h"

#include <pugixml.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    pugi::xml_document document;
    // Bytes that load as XML are read as a feed; afterwards at most the first 64 bytes go to
    // atomDate, whether or not they loaded.
    if (document.load_buffer(data, size)) {
        // A fixed second argument keeps runs repeatable.
        const NewsDocument::Reading reading = NewsDocument::read(document, 39216.5);
        for (const NewsDocument::Item& item : reading.items) {
            // Each item read must fit every column width.
            if (item.Title.size() > NewsDocument::kTitleWidth ||
                item.Desc.size() > NewsDocument::kDescWidth ||
                item.Link.size() > NewsDocument::kLinkWidth)
                fuzzFailure("a text wider than its column");
        }
    }
    (void)NewsDocument::atomDate(QString::fromUtf8(bytesOf(data, std::min<size_t>(size, 64))));
    return 0;
}
