/*
 * Carries one subscription download from the stored copy through the connectivity probe, download
 * and reading to the view, handing each result over through the run's FeedHandOver.
 */
#include "organizer/SubscriptionRun.h"

#include "core/AtomicFile.h"
#include "feeds/FeedError.h"
#include "feeds/FeedFetcher.h"
#include "organizer/OrganizerLog.h"

#include <QFile>

namespace {

// The fallback is tried only after a FeedError and only when one is given; its own failure
// propagates.
QByteArray download(const SubscriptionRunInputs& inputs, FeedFetcher& fetcher)
{
    try {
        return fetcher.download(inputs.url);
    } catch (const FeedError&) {
        if (inputs.fallbackUrl.isEmpty())
            throw;
    }
    return fetcher.download(inputs.fallbackUrl);
}

} // namespace

void runSubscription(const SubscriptionRunInputs& inputs, FeedFetcher& fetcher,
                     SubscriptionView& view, const FeedHandOver& handOver)
{
    try {
        if (inputs.showCopyFirst) {
            QFile copy(inputs.copyFile);
            // A missing, unopenable or oversized copy is skipped without a message.
            if (copy.open(QIODevice::ReadOnly) && copy.size() <= IcsReader::kMaxBytes) {
                const IcsReading reading = IcsReader::read(copy.readAll());
                if (reading.error.isEmpty())
                    handOver.show([&] { view.ShowCopy(reading); });
                else
                    qCWarning(lcOrganizer).noquote()
                        << "the copy" << inputs.copyFile << "is not read:" << reading.error;
            }
        }
        if (!fetcher.InternetAvailable()) {
            handOver.show([&] { view.ShowOffline(); });
            return;
        }
        const QByteArray bytes = download(inputs, fetcher);
        const IcsReading reading = IcsReader::read(bytes);
        // A file that does not read counts as a failed download, so ShowError follows and the copy
        // is not replaced.
        if (!reading.error.isEmpty())
            throw FeedError(reading.error);
        // The copy is kept before the view is shown, and only once the bytes have read without
        // error.
        handOver.keep([&] {
            QString error;
            if (!AtomicFile::write(inputs.copyFile, bytes, &error))
                qCWarning(lcOrganizer).noquote()
                    << "the copy" << inputs.copyFile << "is not kept:" << error;
        });
        handOver.show([&] { view.ShowCalendar(reading); });
    } catch (const std::exception& error) {
        qCWarning(lcOrganizer).noquote() << "subscription" << inputs.url << ":" << error.what();
        handOver.show([&] { view.ShowError(QString::fromUtf8(error.what())); });
    }
}
