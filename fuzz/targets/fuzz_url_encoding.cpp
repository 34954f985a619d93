// Addresses handed to the desktop: any text, web address or not.
#include "core/UrlEncoding.h"
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const QString text = QString::fromUtf8(bytesOf(data, size));
    (void)UrlEncoding::addressToOpen(text);
    const QString encoded = UrlEncoding::encodeWebAddress(text);
    // Past the host every character is plain printable ASCII.
    const qsizetype scheme = encoded.indexOf(QLatin1String("://"));
    const qsizetype pathStart = scheme < 0 ? -1 : encoded.indexOf(QLatin1Char('/'), scheme + 3);
    if (pathStart >= 0) {
        for (qsizetype i = pathStart; i < encoded.size(); ++i) {
            const char16_t c = encoded.at(i).unicode();
            if (c < 32 || c > 126)
                fuzzFailure("a raw character left in the path or query");
        }
    }
    return 0;
}
