// The advert document: read or refused with FeedError.
#include "feeds/AdvertDocument.h"
#include "feeds/FeedError.h"
#include "fuzz/targets/FuzzSupport.h"

#include <pugixml.hpp>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    pugi::xml_document document;
    // Only bytes that pugixml loads as a document reach the reader; FeedError is the expected
    // refusal, and any other exception or crash is a finding.
    if (!document.load_buffer(data, size))
        return 0;
    try {
        (void)AdvertDocument::read(document);
    } catch (const FeedError&) {
    }
    return 0;
}
