// The city search's answer, and the list entries made from it.
#include "feeds/CityLookup.h"
#include "feeds/FeedError.h"
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const QByteArray bytes = bytesOf(data, size);
    try {
        // Every location read is written as its list entry and parsed again.
        for (const CityLookup::Location& location : CityLookup::parseAnswer(bytes)) {
            CityLookup::Location back;
            (void)CityLookup::parseEntry(CityLookup::entryText(location), &back);
        }
    } catch (const FeedError&) {
    }
    // The raw text also goes straight to the entry parser and into a search address; only the
    // block above tolerates FeedError.
    CityLookup::Location entry;
    (void)CityLookup::parseEntry(QString::fromUtf8(bytes), &entry);
    (void)CityLookup::requestAddress(QStringLiteral("xoap.example"), QString::fromUtf8(bytes));
    return 0;
}
