/*
 * Rules shared by all feeds: a floor for stored download intervals, the single failure notice, and
 * which links count as web addresses.
 */
#include "feeds/FeedRules.h"

#include "core/SidebarServices.h"

namespace FeedRules {

int downloadInterval(int storedMs, int defaultMs)
{
    // A stored 500 ms falls back to defaultMs, while 1000 ms is kept.
    return storedMs >= kMinIntervalMs ? storedMs : defaultMs;
}

bool announceFailure(bool& netErrorShown, bool& feedAnnounced, SidebarServices& services,
                     const QString& title, const QString& text)
{
    // Either flag set keeps the feed silent and leaves both flags unchanged.
    if (netErrorShown || feedAnnounced)
        return false;
    services.ShowBaloon(title, text, SidebarServices::Error, kNoticeTimeout);
    netErrorShown = true;
    feedAnnounced = true;
    return true;
}

bool isWebLink(const QString& link)
{
    const qsizetype schemeEnd = link.indexOf(QLatin1String("://"));
    // Something must name a host: "http:///etc/passwd" names none.
    if (schemeEnd <= 0 || schemeEnd + 3 >= link.size() ||
        link.at(schemeEnd + 3) == QLatin1Char('/') || link.at(schemeEnd + 3) == QLatin1Char('\\'))
        return false;
    const QStringView scheme = QStringView(link).left(schemeEnd);
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

} // namespace FeedRules
