"""Typing into the docked sidebar's search box reaches the user's browser."""

import unittest

from lfharness import SidebarTestCase, wait_for

SCREEN_W, BAR_W = 1280, 217


class SearchBoxTest(SidebarTestCase):
    def test_enter_opens_the_desktop_search_page_in_the_browser(self):
        opener_env, opened_lines = self.stand_in_opener()
        x = self.start_x(SCREEN_W, 1024)
        sidebar = self.start_sidebar(x, opener_env)
        sidebar.wait_for_window()
        sidebar.wait_for_log("results server listening")

        # A dock window still takes the keyboard when clicked.
        sidebar.click_search_box(SCREEN_W - BAR_W)
        x.run("xdotool", "type", "--delay", "20", "hello world")
        x.run("xdotool", "key", "Return")
        wait_for(opened_lines, what="the browser called")
        self.assertEqual(opened_lines(), ["http://127.0.0.1:4775/?s=relevancy&p=0&q=hello%20world"])

        # One character only: the warning, no browser.
        x.run("xdotool", "key", "ctrl+a", "BackSpace")
        x.run("xdotool", "type", "x")
        x.run("xdotool", "key", "Return")
        sidebar.wait_for_log(r"balloon: Warning! \| Query length must be more than one symbol\.")
        self.assertEqual(len(opened_lines()), 1)
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
