/*
 * Picks the Qt platform: a QT_QPA_PLATFORM set by the user wins, and Wayland with XWayland gets
 * xcb.
 */
#include "platform/SessionPlatform.h"

SessionPlatform chooseSessionPlatform(const QProcessEnvironment& env)
{
    const QString chosen = env.value(QStringLiteral("QT_QPA_PLATFORM"));
    // For example, "wayland-egl" also counts as Wayland.
    if (!chosen.isEmpty())
        return {{}, chosen.startsWith(QLatin1String("wayland"))};
    const bool wayland = !env.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
                         env.value(QStringLiteral("XDG_SESSION_TYPE")) == u"wayland";
    if (!wayland)
        return {};
    // DISPLAY under a Wayland session is XWayland's.
    if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
        return {QByteArrayLiteral("xcb"), false};
    return {{}, true};
}
