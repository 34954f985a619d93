// Open-Meteo's forecast and geocoding answers, and the forecast page of what reads.
#include "feeds/FeedError.h"
#include "feeds/OpenMeteo.h"
#include "fuzz/targets/ForecastChecks.h"
#include "fuzz/targets/FuzzSupport.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const QByteArray answer = bytesOf(data, size);
    // A fixed moment keeps runs repeatable; each answer is read as seen then and three days on,
    // against the reader's own day and hour counts.
    const QDateTime now(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());
    for (const QDateTime& seen : {now, now.addDays(3)}) {
        try {
            checkForecast(OpenMeteo::readForecast(answer, seen), OpenMeteo::kDays,
                          OpenMeteo::kHours);
        } catch (const FeedError&) {
        }
    }
    // The same bytes are tried as a geocoding answer: each place needs a name, and its
    // coordinates, written as text, must read again.
    try {
        for (const OpenMeteo::Place& place : OpenMeteo::readPlaces(answer)) {
            if (place.displayName().isEmpty())
                fuzzFailure("a place without a name");
            if (!Coordinates::fromText(place.coordinates.toText()))
                fuzzFailure("a place's coordinates do not read back");
        }
    } catch (const FeedError&) {
    }
    return 0;
}
