// HTML, XML and office markup to text, within the byte limit given.
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/MarkupText.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    FuzzedDataProvider input(data, size);
    // The first bytes pick a limit from 0 to 4096, and the rest is the markup.
    const size_t limit = input.ConsumeIntegralInRange<size_t>(0, 4096);
    const std::string markup = input.ConsumeRemainingBytesAsString();
    for (MarkupText::Dialect dialect :
         {MarkupText::Dialect::Html, MarkupText::Dialect::Xml, MarkupText::Dialect::Office}) {
        // Starting from one byte checks that appendText adds no more than the limit to what is
        // already there, hence limit + 1.
        std::string out = "x";
        (void)MarkupText::appendText(markup, dialect, out, limit);
        if (out.size() > limit + 1)
            fuzzFailure("text beyond the limit");
    }
    std::string plain;
    (void)MarkupText::appendPlain(markup, plain, limit);
    // plain starts empty, so its whole output must fit the limit.
    if (plain.size() > limit)
        fuzzFailure("plain text beyond the limit");
    (void)MarkupText::declaredCharset(markup);
    return 0;
}
