"""A new user's search from start to finish: a phrase typed into the docked
sidebar's search box, the result page in the browser, paging, sorting, and a
click on a hit that opens the file."""

import os
import unittest
import urllib.parse

from lfharness import wait_for
from lfharness import SidebarTestCase
from test_result_pages import fetch, start_indexed_sidebar

SCREEN_W, BAR_W = 1280, 217
HITS_ON_PAGE = "[...document.querySelectorAll('#main a.red')].map(a => a.textContent)"


class SearchJourneyTest(SidebarTestCase):
    def test_typed_phrase_lists_pages_sorts_and_opens_the_file(self):
        # The stand-in opener records what the program hands to the desktop:
        # the result page's address, then the file of the clicked hit.
        opener_env, opened_lines = self.stand_in_opener()
        sidebar, docs = start_indexed_sidebar(self, extra_env=opener_env)
        x = sidebar.xserver

        sidebar.click_search_box(SCREEN_W - BAR_W)
        x.run("xdotool", "type", "--delay", "20", "amber falcon")
        x.run("xdotool", "key", "Return")
        wait_for(opened_lines, what="the result page handed to the browser")
        address = opened_lines()[0]
        self.assertEqual(address, "http://127.0.0.1:4775/?s=relevancy&p=0&q=amber%20falcon")

        browser = self.start_chromium()
        browser.navigate(address)
        first_page = browser.evaluate(HITS_ON_PAGE)
        self.assertEqual(len(first_page), 15)
        self.assertTrue(all(h.startswith(os.path.join(docs, "note")) for h in first_page))
        browser.screenshot(self.artefact("journey-first-page.png"))

        browser.evaluate("[...document.querySelectorAll('#page-navigation a')]"
                         ".find(a => a.textContent.trim() === '2').click()")
        browser.wait_event("Page.loadEventFired")
        second_page = browser.evaluate(HITS_ON_PAGE)
        self.assertEqual(len(second_page), 5)
        every_hit = set(first_page) | set(second_page)
        self.assertEqual(every_hit, {os.path.join(docs, f"note{i:02d}.txt") for i in range(20)})

        # Sorting by name keeps the page: the last five files in name order.
        browser.evaluate("[...document.querySelectorAll('a')]"
                         ".find(a => a.href.includes('s=filename')).click()")
        browser.wait_event("Page.loadEventFired")
        self.assertIn("s=filename", browser.evaluate("location.search"))
        by_name = browser.evaluate(HITS_ON_PAGE)
        self.assertEqual(by_name, sorted(every_hit)[15:])
        browser.screenshot(self.artefact("journey-sorted-by-name.png"))

        browser.evaluate("document.querySelector('#main a.red').click()")
        browser.wait_event("Page.loadEventFired")
        wait_for(lambda: len(opened_lines()) == 2, what="the clicked hit opened")
        self.assertEqual(opened_lines()[1], "file://" + by_name[0])
        self.assertEqual(sidebar.stop(), 0)

    def test_name_that_is_no_utf8_is_found_and_opens_the_very_file(self):
        # A file named in Latin-1, as an old archive or another system leaves them.
        opener_env, opened_lines = self.stand_in_opener()
        sidebar, docs = start_indexed_sidebar(self, extra_env=opener_env)
        latin = os.path.join(os.fsencode(docs), b"caf\xe9 menu.txt")
        with open(latin, "w") as f:
            f.write("bistro specials of the day\n")
        wait_for(lambda: "bistro specials" in fetch("/?s=relevancy&p=0&q=bistro+specials")
                 and "<b>1</b>" in fetch("/?s=relevancy&p=0&q=bistro+specials"),
                 timeout=30, interval=0.5, what="the indexer to find the Latin-1 file")

        browser = self.start_chromium()
        browser.navigate("http://127.0.0.1:4775/?s=relevancy&p=0&q=bistro+specials")
        shown = browser.evaluate("document.querySelector('#main a.red').textContent")
        self.assertEqual(shown, os.path.join(docs, "caf\ufffd menu.txt"))
        browser.evaluate("document.querySelector('#main a.red').click()")
        browser.wait_event("Page.loadEventFired")
        wait_for(opened_lines, what="the clicked hit opened")
        address = opened_lines()[-1]
        self.assertTrue(address.startswith("file://"), address)
        self.assertEqual(urllib.parse.unquote_to_bytes(address[len("file://"):]), latin)
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
