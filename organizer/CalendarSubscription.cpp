/*
 * Turns a subscription's address into the addresses to download and the name of its cache file,
 * checks addresses, and reads and writes the subscription list in the settings file. A webcal
 * address is handled by rewriting its scheme to https, or to http for the fallback, keeping
 * everything from "://" on. read checks each numbered entry and fills in a default name and a
 * bounded refresh interval. write rewrites the numbered keys and removes those past the new count,
 * and load and save wrap both around SettingsStore.
 */
#include "organizer/CalendarSubscription.h"

#include "core/IniDocument.h"
#include "core/SettingsStore.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("Subscriptions");

bool hasScheme(const QString& url, const char* scheme)
{
    return url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
}

bool isWebcal(const QString& url)
{
    return hasScheme(url, "webcal://") || hasScheme(url, "webcals://");
}

QString withScheme(const QString& url, const char* scheme)
{
    return QLatin1String(scheme) + url.mid(url.indexOf(QLatin1String("://")));
}

} // namespace

QString CalendarSubscription::downloadUrl() const
{
    const QString address = url.trimmed();
    return isWebcal(address) ? withScheme(address, "https") : address;
}

QString CalendarSubscription::fallbackUrl() const
{
    const QString address = url.trimmed();
    return hasScheme(address, "webcal://") ? withScheme(address, "http") : QString();
}

QString CalendarSubscription::cacheFileName() const
{
    // SHA-1 of the trimmed address, so surrounding spaces do not change the file; the first 16 of
    // its 40 hex digits name it.
    const QByteArray digest =
        QCryptographicHash::hash(url.trimmed().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("Calendar-%1.ics").arg(QString::fromLatin1(digest.left(16)));
}

QString CalendarSubscription::addressError(const QString& url)
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return QStringLiteral("No address was given.");
    if (!hasScheme(address, "https://") && !hasScheme(address, "http://") && !isWebcal(address))
        return QStringLiteral("The address must begin with https://, http:// or webcal://.");
    // A webcal address is checked in its https form, which QUrl parses with a host.
    const QUrl parsed(isWebcal(address) ? withScheme(address, "https") : address, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QStringLiteral("\u201c%1\u201d is not a web address.").arg(address);
    return QString();
}

QString CalendarSubscription::defaultName(const QString& url)
{
    const QString address = url.trimmed();
    // Falls back to "Calendar" when no host can be read.
    const QString host = QUrl(isWebcal(address) ? withScheme(address, "https") : address).host();
    return host.isEmpty() ? QStringLiteral("Calendar") : host;
}

namespace SubscriptionSettings {

std::vector<CalendarSubscription> read(const IniDocument& document, QStringList* problems)
{
    std::vector<CalendarSubscription> subscriptions;
    // The stored count is bounded to 0..kMaxCount, so a negative or huge value reads as none or as
    // 100 entries.
    const int count =
        std::clamp(document.readInteger(kSection, QStringLiteral("Count"), 0), 0, kMaxCount);
    for (int i = 1; i <= count; ++i) {
        CalendarSubscription subscription;
        subscription.url =
            document.readString(kSection, QStringLiteral("Url%1").arg(i), QString()).trimmed();
        const QString error = CalendarSubscription::addressError(subscription.url);
        // A bad address drops the entry, so positions in the result need not match the numbers in
        // the settings.
        if (!error.isEmpty()) {
            if (problems)
                *problems << QStringLiteral("Url%1: %2").arg(i).arg(error);
            continue;
        }
        subscription.name =
            document.readString(kSection, QStringLiteral("Name%1").arg(i), QString()).trimmed();
        if (subscription.name.isEmpty())
            subscription.name = CalendarSubscription::defaultName(subscription.url);
        const int refresh = document.readInteger(kSection, QStringLiteral("Refresh%1").arg(i),
                                                 CalendarSubscription::kDefaultRefreshMinutes);
        // Zero or a negative value falls back to the default; other values are clamped, so 2
        // becomes 5 and 20000 becomes 10080.
        subscription.refreshMinutes =
            refresh <= 0 ? CalendarSubscription::kDefaultRefreshMinutes
                         : std::clamp(refresh, CalendarSubscription::kMinRefreshMinutes,
                                      CalendarSubscription::kMaxRefreshMinutes);
        subscriptions.push_back(subscription);
    }
    return subscriptions;
}

void write(IniDocument& document, const std::vector<CalendarSubscription>& subscriptions)
{
    // The old count is read before it is overwritten, so keys from an earlier, longer list can be
    // removed: 5 before and 3 now removes the keys numbered 4 and 5.
    const int before =
        std::clamp(document.readInteger(kSection, QStringLiteral("Count"), 0), 0, kMaxCount);
    const int count = int(subscriptions.size());
    document.writeInteger(kSection, QStringLiteral("Count"), count);
    for (int i = 1; i <= count; ++i) {
        const CalendarSubscription& subscription = subscriptions[std::size_t(i - 1)];
        document.writeString(kSection, QStringLiteral("Name%1").arg(i), subscription.name);
        document.writeString(kSection, QStringLiteral("Url%1").arg(i), subscription.url);
        document.writeInteger(kSection, QStringLiteral("Refresh%1").arg(i),
                              subscription.refreshMinutes);
    }
    for (int i = count + 1; i <= before; ++i)
        for (const char* key : {"Name%1", "Url%1", "Refresh%1"})
            document.removeValue(kSection, QString::fromLatin1(key).arg(i));
}

std::vector<CalendarSubscription> load(const QString& settingsPath, QStringList* problems)
{
    const std::optional<IniDocument> document = SettingsStore::loadDocument(settingsPath);
    // An absent document yields an empty list and adds no problems.
    return document ? read(*document, problems) : std::vector<CalendarSubscription>();
}

void save(const QString& settingsPath, const std::vector<CalendarSubscription>& subscriptions)
{
    SettingsStore::update(settingsPath,
                          [&](IniDocument& document) { write(document, subscriptions); });
}

} // namespace SubscriptionSettings
