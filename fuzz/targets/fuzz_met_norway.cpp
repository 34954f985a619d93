// MET Norway's compact Locationforecast answer, and the forecast page of what reads.
#include "feeds/FeedError.h"
#include "feeds/MetNorway.h"
#include "fuzz/targets/ForecastChecks.h"
#include "fuzz/targets/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLogging();
    const QByteArray answer = bytesOf(data, size);
    // A fixed moment keeps runs repeatable. The answer is read as seen then and three days later,
    // in a zone one hour ahead of UTC, against 7 days and 48 hours.
    const QDateTime now(QDate(2026, 3, 26), QTime(13, 20), QTimeZone::utc());
    const QTimeZone berlin(3600);
    for (const QDateTime& seen : {now, now.addDays(3)}) {
        try {
            checkForecast(MetNorway::readForecast(answer, seen, berlin), 7, 48);
        } catch (const FeedError&) {
        }
    }
    return 0;
}
