// The weather service's answer: read or refused with FeedError.
#include "feeds/FeedError.h"
#include "feeds/UseXML.h"
#include "feeds/WeatherDocument.h"
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    UseXML xml;
    // Bytes that do not load as XML end the run, so only a loaded document reaches the weather
    // reader.
    if (!xml.XMLLoadBytes(bytesOf(data, size)))
        return 0;
    (void)WeatherDocument::isWeatherDocument(xml);
    // The document is read once in Celsius and once in Fahrenheit; FeedError is a refusal and is
    // swallowed.
    for (const char* units : {"C", "F"}) {
        try {
            (void)WeatherDocument::read(xml, QString::fromLatin1(units),
                                        QStringLiteral("/opt/lf/"));
        } catch (const FeedError&) {
        }
    }
    return 0;
}
