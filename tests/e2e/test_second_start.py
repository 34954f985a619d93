"""A hidden sidebar on a desktop without a tray comes back through the session bus."""

import re
import unittest

from lfharness import BUS_NAME, SidebarTestCase, WINDOW_TITLE, wait_for

SCREEN_W, SCREEN_H, BAR_W = 1280, 1024, 217
HOW_TO_SHOW = "start Lanternfly Desktop again to show it"


class SecondStartTest(SidebarTestCase):
    def setUp(self):
        super().setUp()
        self.bus = self.start_session_bus()
        self.x = self.start_x(SCREEN_W, SCREEN_H)

    def test_hidden_without_a_tray_a_second_start_shows_it_and_ends_with_0(self):
        sidebar = self.start_sidebar(self.x, self.bus)
        window = sidebar.wait_for_window()
        sidebar.wait_for_log(f"on the session bus as {re.escape(BUS_NAME)}")

        sidebar.hide_with_title_strip(SCREEN_W - BAR_W, "close")
        sidebar.wait_for_log(r"balloon: Lanternfly Desktop \| .*" + HOW_TO_SHOW)

        second = self.run_program(self.x, self.bus)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIn("asked the running sidebar to show itself", second.stderr)
        self.assertEqual(sidebar.wait_for_window(), window)
        wait_for(lambda: self.x.geometry(window) == (SCREEN_W - BAR_W, 0, BAR_W, SCREEN_H),
                 what="the sidebar docked at the edge again")
        wait_for(lambda: self.x.workarea() == (0, 0, SCREEN_W - BAR_W, SCREEN_H),
                 what="the strip reserved again")

        # Said once: hiding again brings no second notice.
        sidebar.hide_with_title_strip(SCREEN_W - BAR_W, "close")
        self.call_sidebar(self.bus, "Show")
        sidebar.wait_for_window()
        self.assertEqual(sidebar.log().count(HOW_TO_SHOW), 1)
        self.assertEqual(sidebar.stop(), 0)

    def test_a_key_bound_to_focus_search_types_into_the_search_box(self):
        opener_env, opened_lines = self.stand_in_opener()
        sidebar = self.start_sidebar(self.x, dict(self.bus, **opener_env))
        sidebar.wait_for_window()
        sidebar.wait_for_log("results server listening")
        sidebar.wait_for_log(f"on the session bus as {re.escape(BUS_NAME)}")
        self.call_sidebar(self.bus, "Toggle")
        wait_for(lambda: not self.x.find_windows(WINDOW_TITLE), timeout=10,
                 what="the sidebar hidden")

        self.call_sidebar(self.bus, "FocusSearch")
        sidebar.wait_for_window()
        self.x.run("xdotool", "type", "--delay", "20", "lantern")
        self.x.run("xdotool", "key", "Return")
        wait_for(opened_lines, what="the browser called")
        self.assertEqual(opened_lines(), ["http://127.0.0.1:4775/?s=relevancy&p=0&q=lantern"])
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
