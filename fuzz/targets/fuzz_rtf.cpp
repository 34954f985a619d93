// RTF to text, within the byte limit given.
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/RtfText.h"

#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    FuzzedDataProvider input(data, size);
    // The first bytes pick a limit from 0 to 4096, and the rest is the RTF.
    const size_t limit = input.ConsumeIntegralInRange<size_t>(0, 4096);
    const std::string rtf = input.ConsumeRemainingBytesAsString();
    std::string out;
    (void)RtfText::appendText(rtf, out, limit);
    // out starts empty, so the whole text must fit the limit.
    if (out.size() > limit)
        fuzzFailure("text beyond the limit");
    return 0;
}
