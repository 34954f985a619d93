"""Files listed below the search panel while typing, driven by real keystrokes:
the list shows, the arrows move its selection, Enter opens the selected file
through the desktop's opener, Escape closes it, and Enter without a selection
opens the results page."""

import os
import unittest

from lfharness import wait_for
from lfharness import SidebarTestCase
from test_result_pages import fetch, start_indexed_sidebar

SCREEN_W, BAR_W = 1280, 217
LISTED = "quick list shows 2: lantern-festival.md | lanternfly-notes.txt"


class QuickResultsTest(SidebarTestCase):
    def test_typing_lists_files_that_open_with_enter(self):
        opener_env, opened_lines = self.stand_in_opener()
        sidebar, docs = start_indexed_sidebar(
            self, extra_env=dict(opener_env, QT_LOGGING_RULES="lf.search.debug=true"))
        for name in ("lanternfly-notes.txt", "lantern-festival.md", "plant.txt"):
            with open(os.path.join(docs, name), "w") as f:
                f.write("quick list fixture\n")
        wait_for(lambda: "<b>3</b>" in fetch("/?s=relevancy&p=0&q=quick+list+fixture"),
                 timeout=30, interval=0.5, what="the indexer to find the new files")
        x = sidebar.xserver
        listed = lambda n: sidebar.log().count(LISTED) >= n  # noqa: E731

        sidebar.click_search_box(SCREEN_W - BAR_W)
        x.run("xdotool", "type", "--delay", "40", "lant")
        wait_for(lambda: listed(1), what="the list of files")
        x.run("xdotool", "key", "--delay", "80", "Down", "Down")
        wait_for(lambda: "quick list selects 1" in sidebar.log(), what="the second file selected")
        x.screenshot(self.artefact("quick-results.png"))
        x.run("xdotool", "key", "Return")
        wait_for(opened_lines, what="the selected file opened")
        self.assertEqual(opened_lines(), ["file://" + os.path.join(docs, "lanternfly-notes.txt")])
        self.assertIn("quick list closed", sidebar.log())

        # Escape closes the list of the next text; nothing opens.
        x.run("xdotool", "type", "--delay", "40", "e")
        wait_for(lambda: listed(2), what="the list of the longer text")
        closed = sidebar.log().count("quick list closed")
        x.run("xdotool", "key", "Escape")
        wait_for(lambda: sidebar.log().count("quick list closed") > closed, what="Escape")

        # Enter without a selection: the results page of the text, as before.
        x.run("xdotool", "key", "BackSpace")
        wait_for(lambda: listed(3), what="the list again")
        x.run("xdotool", "key", "Return")
        wait_for(lambda: len(opened_lines()) == 2, what="the results page")
        self.assertEqual(opened_lines()[1], "http://127.0.0.1:4775/?s=relevancy&p=0&q=lant")
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
