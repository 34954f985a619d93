#include "platform/SessionPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionPlatformTest, WaylandSessionsRunOnXWaylandUnlessTheUserChose)
{
    struct Case
    {
        const char* qpa;
        const char* waylandDisplay;
        const char* sessionType;
        const char* display;
        const char* expected;
        bool dockingUnavailable;
    };
    const Case cases[] = {
        // Plain X11: Qt's own choice, which is xcb.
        {nullptr, nullptr, "x11", ":0", "", false},
        {nullptr, nullptr, nullptr, ":0", "", false},
        // Wayland with XWayland: docking works through xcb.
        {nullptr, "wayland-0", "wayland", ":0", "xcb", false},
        {nullptr, nullptr, "wayland", ":1", "xcb", false},
        // Wayland without XWayland: Qt's choice, and the sidebar floats.
        {nullptr, "wayland-0", "wayland", nullptr, "", true},
        {nullptr, "wayland-0", nullptr, "", "", true},
        // What the user set wins.
        {"wayland", "wayland-0", "wayland", ":0", "", true},
        {"wayland-egl", "wayland-0", "wayland", ":0", "", true},
        {"offscreen", "wayland-0", "wayland", ":0", "", false},
        {"xcb", "wayland-0", "wayland", ":0", "", false},
        // No window system at all: left to Qt, which reports it.
        {nullptr, nullptr, nullptr, nullptr, "", false},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env;
        const auto set = [&env](const char* name, const char* value) {
            if (value)
                env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        };
        set("QT_QPA_PLATFORM", c.qpa);
        set("WAYLAND_DISPLAY", c.waylandDisplay);
        set("XDG_SESSION_TYPE", c.sessionType);
        set("DISPLAY", c.display);
        const SessionPlatform chosen = chooseSessionPlatform(env);
        const std::string where = std::string(c.qpa ? c.qpa : "-") + " " +
                                  (c.waylandDisplay ? c.waylandDisplay : "-") + " " +
                                  (c.display ? c.display : "-");
        EXPECT_EQ(chosen.platform, QByteArray(c.expected)) << where;
        EXPECT_EQ(chosen.dockingUnavailable, c.dockingUnavailable) << where;
    }
}

} // namespace
