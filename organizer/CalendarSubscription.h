#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class IniDocument;

// A calendar subscribed to by address: shown beside the user's own events,
// read-only, downloaded again every refreshMinutes.
struct CalendarSubscription
{
    static constexpr int kDefaultRefreshMinutes = 60;
    // Sooner would hammer the publisher; a hand-edited smaller value is raised.
    static constexpr int kMinRefreshMinutes = 5;
    static constexpr int kMaxRefreshMinutes = 7 * 24 * 60;

    QString name;
    // As the user gave it: https://, http:// or webcal://.
    QString url;
    int refreshMinutes = kDefaultRefreshMinutes;

    // The address downloaded: webcal:// (and webcals://) over https.
    QString downloadUrl() const;
    // The same address over plain http, for a webcal:// publisher without
    // https; empty for other addresses.
    QString fallbackUrl() const;
    // The file name of the last good copy: "Calendar-<16 hex digits>.ics".
    QString cacheFileName() const;
    // Why an address cannot be subscribed to, or an empty string.
    static QString addressError(const QString& url);
    // The name a calendar gets when the user gives none: its host.
    static QString defaultName(const QString& url);

    bool operator==(const CalendarSubscription&) const = default;
};

// The settings file's section "Subscriptions": "Count=N" and, for each i
// from 1 to N, "Name<i>=", "Url<i>=" and "Refresh<i>=" (minutes).
namespace SubscriptionSettings {

constexpr int kMaxCount = 100;

// Entries without a usable address are left out, each with a line in problems.
std::vector<CalendarSubscription> read(const IniDocument& document,
                                       QStringList* problems = nullptr);
// Rewrites the section, dropping the keys of entries no longer there.
void write(IniDocument& document, const std::vector<CalendarSubscription>& subscriptions);

// A missing or unreadable file has none.
std::vector<CalendarSubscription> load(const QString& settingsPath,
                                       QStringList* problems = nullptr);
// Updates the section in place, the rest of the file as it was, whole or not
// at all; throws SettingsWriteError.
void save(const QString& settingsPath, const std::vector<CalendarSubscription>& subscriptions);

} // namespace SubscriptionSettings
