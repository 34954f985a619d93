#pragma once

#include <QString>

class SidebarServices;

namespace FeedRules {

// A stored interval is honoured from this many milliseconds up; anything
// smaller (zero, negative, a slip of the hand) would hammer the service.
constexpr int kMinIntervalMs = 1000;
int downloadInterval(int storedMs, int defaultMs);

// The failure notices of all feeds. netErrorShown is shared: one notice while
// failures go on, until some feed shows data again. feedAnnounced is the
// feed's own: a feed that has announced a failure stays silent until a
// download of its own has succeeded, so one that keeps failing is not
// announced again each time another feed succeeds. Announcing sets both.
// Returns whether the balloon went out.
bool announceFailure(bool& netErrorShown, bool& feedAnnounced, SidebarServices& services,
                     const QString& title, const QString& text);

constexpr int kNoticeTimeout = 15;

// True for an address of the web ("http://" or "https://", in any case, with
// something after it): the only links of a feed that are opened. Local files,
// other schemes and text without a scheme are not.
bool isWebLink(const QString& link);

} // namespace FeedRules
