"""Docked on the primary monitor of two, as RandR monitors on one Xvfb screen.

The right monitor is narrower: openbox caps a strut at half the screen's width, and
a strut on the left monitor's edge has to cover the right monitor as well.
"""

import re
import subprocess
import unittest

from lfharness import SidebarTestCase, wait_for

LEFT_W, RIGHT_W, SCREEN_H, BAR_W = 1280, 800, 1024, 217
ROOT_W = LEFT_W + RIGHT_W


class MonitorsTest(SidebarTestCase):
    def strut(self, x, window):
        value = x.window_property(window, "_NET_WM_STRUT_PARTIAL").split("=")[-1]
        return [int(v) for v in re.findall(r"\d+", value)]

    def expect_docked_at(self, x, window, right_edge):
        """At the monitor's right edge, the strip between there and the root's right edge
        reserved (struts count from the whole screen's edge)."""
        wait_for(lambda: x.geometry(window) == (right_edge - BAR_W, 0, BAR_W, SCREEN_H),
                 timeout=10, what=f"the sidebar at x {right_edge - BAR_W}")
        expected = [0, ROOT_W - right_edge + BAR_W, 0, 0, 0, 0, 0, SCREEN_H - 1, 0, 0, 0, 0]
        wait_for(lambda: self.strut(x, window) == expected, timeout=10,
                 what=f"the strut {expected}")

    def maximised_window_on_the_left_monitor(self, x):
        logo = subprocess.Popen(["xlogo", "-name", "lf-e2e-logo", "-geometry", "300x200+100+100"],
                                env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (logo.kill(), logo.wait()))
        window = wait_for(lambda: x.find_windows("lf-e2e-logo"), timeout=30, what="xlogo")[0]
        x.run("wmctrl", "-i", "-r", hex(window), "-b", "add,maximized_vert,maximized_horz")
        wait_for(lambda: x.geometry(window)[2] > 500, what="a maximised window")
        return window

    def test_strut_follows_the_primary_monitor(self):
        x = self.start_x(ROOT_W, SCREEN_H)
        x.set_monitors(("L", 0, LEFT_W, True), ("R", LEFT_W, RIGHT_W, False))
        sidebar = self.start_sidebar(x)
        window = sidebar.wait_for_window()
        self.expect_docked_at(x, window, LEFT_W)

        # A maximised window on the primary monitor stops at the sidebar.
        logo = self.maximised_window_on_the_left_monitor(x)
        left, _, width, _ = x.geometry(logo)
        self.assertLess(left, LEFT_W)
        self.assertLessEqual(left + width, LEFT_W - BAR_W)
        x.screenshot(self.artefact("two-monitors-docked-on-the-left.png"))

        # The right monitor becomes primary, then goes away.
        x.set_monitors(("L", 0, LEFT_W, False), ("R", LEFT_W, RIGHT_W, True))
        self.expect_docked_at(x, window, ROOT_W)
        x.set_monitors(("L", 0, LEFT_W, True))
        self.expect_docked_at(x, window, LEFT_W)
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
