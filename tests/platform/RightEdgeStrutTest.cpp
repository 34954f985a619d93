/*
 * Checks rightEdgeStrut(), which turns the root window's width, a monitor's rectangle and a width
 * of 217 into a strut of three values.
 */
#include "platform/ScreenEdgeDock.h"

#include <gtest/gtest.h>

namespace {

TEST(RightEdgeStrutTest, CountsFromTheRootWindowsRightEdge)
{
    const struct
    {
        const char* layout;
        int rootWidth;
        QRect monitor;
        RightEdgeStrut expected;
    } cases[] = {
        {"one monitor", 1280, QRect(0, 0, 1280, 1024), {217, 0, 1023}},
        {"primary left of another", 2560, QRect(0, 0, 1280, 1024), {1497, 0, 1023}},
        {"primary right of another", 2560, QRect(1280, 0, 1280, 1024), {217, 0, 1023}},
        {"primary lower than its neighbour", 3200, QRect(1280, 176, 1280, 1024), {857, 176, 1199}},
        {"monitor beyond the root", 1000, QRect(0, 0, 1280, 800), {0, 0, 799}},
    };
    // The expected first value is root width minus the monitor's right edge plus 217, e.g. 3200 −
    // 2560 + 217 = 857, held at 0 when the monitor reaches past the root. The other two values are
    // the rows from top to top + height − 1, e.g. 176 to 1199.
    for (const auto& c : cases)
        EXPECT_EQ(rightEdgeStrut(c.rootWidth, c.monitor, 217), c.expected) << c.layout;
}

} // namespace
