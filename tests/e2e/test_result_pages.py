"""The desktop search's result pages in a real browser: hits, pictures, paging."""

import os
import unittest
import urllib.error
import urllib.request

from lfharness import SidebarTestCase, wait_for

RESULTS = "http://127.0.0.1:4775/"
HITS = 20


def fetch(path):
    """The body of a page, also of an error answer (no catalogue yet, say)."""
    try:
        with urllib.request.urlopen(RESULTS + path.lstrip("/"), timeout=30) as answer:
            return answer.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        return error.read().decode("utf-8", "replace")


def start_indexed_sidebar(test, hits=HITS, extra_env=None, extra_files=None):
    """The sidebar with its indexer over a folder of files holding "amber falcon"
    (and extra_files, name to text), once the search finds all of them.
    Returns (sidebar, docs folder)."""
    docs = os.path.join(test.sandbox.home, "docs")
    os.makedirs(docs)
    for i in range(hits):
        with open(os.path.join(docs, f"note{i:02d}.txt"), "w") as f:
            f.write(f"line {i} of the log: the amber falcon flew {i} times\n")
    for name, text in (extra_files or {}).items():
        with open(os.path.join(docs, name), "w") as f:
            f.write(text)
    with open(os.path.join(docs, "other.txt"), "w") as f:
        f.write("nothing to see here\n")
    config = os.path.join(test.sandbox.home, ".config", "lanternfly-desktop")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "ContentIndex.ini"), "w") as f:
        f.write(f"[Catalog]\nFolders={docs}\n")
    x = test.start_x()
    sidebar = test.start_sidebar(x, extra_env)
    sidebar.wait_for_window()
    sidebar.wait_for_log("results server listening")
    wait_for(lambda: f"<b>{hits}</b>" in fetch("/?s=relevancy&p=0&q=amber+falcon"),
             timeout=60, interval=0.5, what="the indexer to find the fixture files")
    return sidebar, docs


# Loads every picture of the page's style as an image of its own: a broken
# or missing picture gives width 0.
PICTURES_SCRIPT = """
(async () => {
  const urls = new Set();
  for (const sheet of document.styleSheets)
    for (const rule of sheet.cssRules)
      for (const m of rule.cssText.matchAll(/url\\("?([^")]+)"?\\)/g)) urls.add(m[1]);
  const sizes = {};
  for (const url of urls) {
    const img = new Image();
    img.src = url;
    try { await img.decode(); } catch (e) {}
    sizes[new URL(url, location.href).pathname] = img.naturalWidth;
  }
  return sizes;
})()
"""


class ResultPagesTest(SidebarTestCase):
    def test_hits_pictures_and_paging_in_the_browser(self):
        opener_env, opened_lines = self.stand_in_opener()
        sidebar, docs = start_indexed_sidebar(self, extra_env=opener_env)
        browser = self.start_chromium()

        browser.navigate(RESULTS + "?s=relevancy&p=0&q=amber+falcon")
        self.assertEqual(browser.evaluate("document.title"), "Desktop Search")
        links = browser.evaluate(
            "[...document.querySelectorAll('#main a.red')].map(a => a.textContent)")
        self.assertEqual(len(links), 15)
        self.assertTrue(all(link.startswith(docs + "/note") for link in links), links)
        self.assertNotIn(os.path.join(docs, "other.txt"), links)
        self.assertEqual(browser.evaluate("document.querySelector('input[name=q]').value"),
                         "amber falcon")

        pictures = browser.evaluate(PICTURES_SCRIPT)
        self.assertEqual(set(pictures), {"/images/logo.gif", "/images/top-selected-bg.gif"})
        for path, width in pictures.items():
            self.assertGreater(width, 0, f"{path} did not load as a picture")
        loaded = browser.evaluate(
            "performance.getEntriesByType('resource').filter(e => e.name.includes('/images/'))"
            ".map(e => [new URL(e.name).pathname, e.responseStatus])")
        self.assertIn(["/images/logo.gif", 200], loaded)
        browser.screenshot(self.artefact("result-page-1.png"))

        # Each hit's "folder" link opens the folder holding it, and the page
        # stays what it was.
        folders = browser.evaluate(
            "[...document.querySelectorAll('#main h4 a.folder')].map(a => a.textContent)")
        self.assertEqual(folders, ["folder"] * 15)
        browser.evaluate("document.querySelector('#main h4 a.folder').click()")
        browser.wait_event("Page.loadEventFired")
        wait_for(opened_lines, what="the hit's folder to open")
        self.assertEqual(opened_lines(), ["file://" + docs])
        self.assertIn("folder=", browser.evaluate("location.search"))
        self.assertEqual(browser.evaluate("document.querySelectorAll('#main a.red').length"), 15)

        # "Search tips" leads to the page of the search syntax.
        browser.evaluate("document.querySelector('a.tips').click()")
        browser.wait_event("Page.loadEventFired")
        self.assertEqual(browser.evaluate("document.title"), "Search tips")
        self.assertEqual(browser.evaluate("location.pathname"), "/search-tips")
        examples = browser.evaluate(
            "[...document.querySelectorAll('#tips code')].map(c => c.textContent)")
        for example in ("\"budget report\" 2024", "repo*", "ext:pdf", "in:~/Documents",
                        "size>10M"):
            self.assertIn(example, examples)
        browser.screenshot(self.artefact("search-tips.png"))
        browser.navigate(RESULTS + "?s=relevancy&p=0&q=amber+falcon")

        # The page navigation's "2" leads to the remaining hits.
        browser.evaluate("[...document.querySelectorAll('#page-navigation a')]"
                         ".find(a => a.textContent.trim() === '2').click()")
        browser.wait_event("Page.loadEventFired")
        self.assertIn("p=15", browser.evaluate("location.search"))
        second = browser.evaluate(
            "[...document.querySelectorAll('#main a.red')].map(a => a.textContent)")
        self.assertEqual(len(second), HITS - 15)
        self.assertFalse(set(second) & set(links))
        self.assertEqual(browser.evaluate(
            "document.querySelector('#page-navigation .selected').textContent.trim()"), "2")
        browser.screenshot(self.artefact("result-page-2.png"))

        # The error page's style sheet comes from the images folder too.
        browser.navigate(RESULTS + "?s=relevancy&p=0&q=a")
        rules = browser.evaluate(
            "[...document.styleSheets].filter(s => s.href && s.href.endsWith('/images/style.css'))"
            ".map(s => s.cssRules.length)")
        self.assertEqual(len(rules), 1)
        self.assertGreater(rules[0], 0)
        self.assertEqual(sidebar.stop(), 0)

    def test_all_the_words_in_the_browser(self):
        sidebar, docs = start_indexed_sidebar(self)
        # Both words, not as the phrase: found once it is indexed.
        with open(os.path.join(docs, "reverse.txt"), "w") as f:
            f.write("the falcon is not amber\n")
        wait_for(lambda: "Also 1 more files with all the words"
                 in fetch("/?s=relevancy&p=0&q=amber+falcon"),
                 timeout=60, interval=0.5, what="the new file to be indexed")
        browser = self.start_chromium()

        # The phrase has hits: the offer stands at the page's end.
        browser.navigate(RESULTS + "?s=relevancy&p=0&q=amber+falcon")
        self.assertEqual(browser.evaluate("document.querySelector('.all-words').textContent"),
                         "Also 1 more files with all the words")
        self.assertTrue(browser.evaluate(
            "document.querySelector('#main h4').compareDocumentPosition("
            "document.querySelector('.all-words')) & Node.DOCUMENT_POSITION_FOLLOWING"))

        # No file holds the phrase: the page says so and links to the files with all the words.
        browser.navigate(RESULTS + "?s=relevancy&p=0&q=falcon+amber")
        self.assertEqual(browser.evaluate("document.querySelector('.all-words').textContent"),
                         "No file holds the exact phrase. 21 files hold all the words: falcon amber")
        browser.screenshot(self.artefact("all-words-offer.png"))
        browser.evaluate("document.querySelector('.all-words a').click()")
        browser.wait_event("Page.loadEventFired")
        self.assertIn("m=all", browser.evaluate("location.search"))
        counts = browser.evaluate("document.querySelector('#result-sorting-line .l').textContent")
        self.assertEqual(" ".join(counts.split()), "Results: 0 - 15 from 21 of falcon amber")
        self.assertEqual(browser.evaluate("document.querySelectorAll('#main a.red').length"), 15)
        browser.screenshot(self.artefact("all-words-page.png"))

        # Sorting and paging keep the mode.
        browser.evaluate("[...document.querySelectorAll('#result-sorting-line a')]"
                         ".find(a => a.textContent === 'name').click()")
        browser.wait_event("Page.loadEventFired")
        self.assertIn("m=all", browser.evaluate("location.search"))
        names = browser.evaluate(
            "[...document.querySelectorAll('#main h4 a:not(.folder)')].map(a => a.textContent)")
        self.assertEqual(names, sorted(names))
        self.assertEqual(names[0], "note00.txt")
        browser.evaluate("[...document.querySelectorAll('#page-navigation a')]"
                         ".find(a => a.textContent.trim() === '2').click()")
        browser.wait_event("Page.loadEventFired")
        self.assertIn("m=all", browser.evaluate("location.search"))
        second = browser.evaluate(
            "[...document.querySelectorAll('#main h4 a:not(.folder)')].map(a => a.textContent)")
        self.assertEqual(second, ["note15.txt", "note16.txt", "note17.txt", "note18.txt",
                                  "note19.txt", "reverse.txt"])
        self.assertEqual(sidebar.stop(), 0)

    def test_excerpts_show_why_a_file_was_found(self):
        sidebar, docs = start_indexed_sidebar(self, hits=3, extra_files={
            "kettle.txt": "Inventory. <script>window.pwned = 1</script> The COPPER kettle "
                          "boils & sings.\n",
            "copper kettle.txt": "found by its name only\n",
        })
        wait_for(lambda: "<b>2</b>" in fetch("/?s=relevancy&p=0&q=copper+kettle"),
                 timeout=60, interval=0.5, what="the indexer to find the kettle files")
        browser = self.start_chromium()
        browser.navigate(RESULTS + "?s=filename&p=0&q=copper+kettle")
        hits = browser.evaluate(
            "[...document.querySelectorAll('#main h4')].map(h => [h.textContent,"
            " h.nextElementSibling.nextElementSibling &&"
            " h.nextElementSibling.nextElementSibling.className === 'excerpt' ?"
            " h.nextElementSibling.nextElementSibling.innerHTML : null])")
        self.assertEqual(len(hits), 2, hits)
        self.assertIn("copper kettle.txt", hits[0][0])
        self.assertIsNone(hits[0][1], "a file found by its name shows no excerpt")
        self.assertIn("kettle.txt", hits[1][0])
        self.assertEqual(hits[1][1], "Inventory. &lt;script&gt;window.pwned = 1&lt;/script&gt; "
                                     "The <b>COPPER</b> <b>kettle</b> boils &amp; sings.")
        self.assertEqual(browser.evaluate("typeof window.pwned"), "undefined")
        browser.screenshot(self.artefact("result-page-excerpts.png"))

        browser.navigate(RESULTS + "?s=relevancy&p=0&q=amber+falcon")
        excerpts = browser.evaluate(
            "[...document.querySelectorAll('#main p.excerpt')].map(p => p.innerHTML)")
        self.assertEqual(len(excerpts), 3)
        for excerpt in excerpts:
            self.assertIn("the <b>amber</b> <b>falcon</b> flew", excerpt)
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
