// Text bytes to UTF-8: the charset chosen from the bytes (or one declared),
// converted whole and in pieces, within a bound on the UTF-8 made.
#include "fuzz/targets/FuzzSupport.h"
#include "indexer/TextDecoder.h"

#include <QString>
#include <QStringDecoder>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Qt's own decoder, which keeps a leading byte-order mark as the character it is.
bool isUtf8(const std::string& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom |
                                                     QStringConverter::Flag::Stateless);
    (void)QString(decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size()))));
    return !decoder.hasError();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    FuzzedDataProvider input(data, size);
    static const char* const kDeclared[] = {"",        "utf-8",          "windows-1252",
                                            "koi8-r",  "utf-16le",       "shift_jis",
                                            "gb18030", "no-such-charset"};
    const char* declared = kDeclared[input.ConsumeIntegralInRange<size_t>(0, 7)];
    const size_t bound = input.ConsumeIntegralInRange<size_t>(0, 2048);
    const size_t piece = input.ConsumeIntegralInRange<size_t>(1, 64);
    const std::string bytes = input.ConsumeRemainingBytesAsString();

    const std::string whole = TextDecoder::toUtf8(bytes, declared, bound);
    if (whole.size() > bound)
        fuzzFailure("more UTF-8 than the bound");
    if (!isUtf8(whole))
        fuzzFailure("the output is no UTF-8");

    const TextDecoder::Decoding decoding = TextDecoder::decodingFor(bytes, declared);
    if (decoding.charset.empty())
        return 0;
    TextDecoder::Converter converter(decoding.charset.c_str());
    std::string pieces;
    const std::string_view rest = std::string_view(bytes).substr(decoding.skip);
    for (size_t at = 0; at < rest.size(); at += piece)
        if (!converter.feed(rest.substr(at, piece), pieces, bound))
            break;
    if (pieces != whole)
        fuzzFailure("converting in pieces gives another text than at once");
    return 0;
}
