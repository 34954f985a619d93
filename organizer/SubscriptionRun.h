#pragma once

#include "feeds/FeedRun.h"
#include "organizer/IcsReader.h"

#include <QString>

class FeedFetcher;

// What one download run of a subscribed calendar hands to the calendar,
// through the run's hand-over: on the user-interface thread while the run waits.
class SubscriptionView
{
public:
    virtual ~SubscriptionView() = default;
    // The last good copy, read at the first run while nothing is shown yet.
    virtual void ShowCopy(const IcsReading& reading) = 0;
    // A fresh download that reads well; it is the last good copy now.
    virtual void ShowCalendar(const IcsReading& reading) = 0;
    // The connectivity probe found no network; what is shown stays.
    virtual void ShowOffline() = 0;
    // The download or its reading failed; what is shown stays.
    virtual void ShowError(const QString& reason) = 0;
};

struct SubscriptionRunInputs
{
    QString url;
    // Tried when url fails (a webcal:// address over plain http); may be empty.
    QString fallbackUrl;
    // The last good copy, replaced only by a download that reads well.
    QString copyFile;
    // Nothing is shown yet: the last good copy first.
    bool showCopyFirst = false;
};

// The body of one run, as a worker thread executes it: the copy (when asked
// for), the connectivity probe, the download within the fetcher's bounds,
// the reading, and the copy kept (by the calendar's newest run only).
void runSubscription(const SubscriptionRunInputs& inputs, FeedFetcher& fetcher,
                     SubscriptionView& view, const FeedHandOver& handOver);
