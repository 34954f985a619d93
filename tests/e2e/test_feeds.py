"""Weather, news and adverts from local stand-in services, then offline from the caches."""

import http.server
import os
import subprocess
import threading
import unittest

from lfharness import SidebarTestCase, wait_for

FIXTURES = os.path.join(os.path.dirname(__file__), "..", "feeds", "fixtures")
ADVERTS = (b"<ads><a><TITLE>Lanternfly Desktop 2 is out</TITLE><LINK>http://x/1</LINK>"
           b"<CONTENT>Faster search, new weather pictures.</CONTENT></a><b><TITLE>Tips and "
           b"tricks</TITLE><LINK>http://x/2</LINK><CONTENT>Right-click any panel for its "
           b"options.</CONTENT></b></ads>")


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_fixture(name):
    return read_bytes(os.path.join(FIXTURES, name))


# Two headlines of an edition written right to left ("Today's news", "The weather").
ARABIC_NEWS = (
    "<rss><channel><item><title>\u0623\u062e\u0628\u0627\u0631 \u0627\u0644\u064a\u0648\u0645"
    "</title><link>http://n/1</link><description>\u0646\u0635 \u0642\u0635\u064a\u0631"
    "</description><pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate></item><item><title>"
    "\u0627\u0644\u0637\u0642\u0633</title><link>http://n/2</link><description>\u063a\u0627"
    "\u0626\u0645</description><pubDate>Mon, 14 May 2007 07:30:00 GMT</pubDate></item>"
    "</channel></rss>").encode()
# The news panel lies below the title strip, the clock, weather and search panels.
NEWS_TOP = 34 + 77 + 86 + 52
BAR_W = 217


class StandIn(http.server.ThreadingHTTPServer):
    """The weather, news and advert services on one loopback port."""

    def __init__(self, news=None):
        answers = {
            "/weather/local/ABCD0001": read_fixture("weather.xml"),
            "/news.rss": news or read_fixture("rss-real-world.xml"),
            "/lfdesktop/advert/index.php": ADVERTS,
        }

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = answers.get(self.path.split("?", 1)[0])
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(len(body or b"")))
                self.end_headers()
                self.wfile.write(body or b"")

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.shutdown()
        self.server_close()


class FeedsTest(SidebarTestCase):
    def test_feeds_fill_the_panels_and_the_caches_stand_in_when_offline(self):
        standin = StandIn()
        self.addCleanup(standin.stop)
        host = f"127.0.0.1:{standin.server_port}"
        self.sandbox.write_settings(
            "[Weather]\nCityID=ABCD0001\n[News]\nTimeZone=2\n"
            f"[Services]\nWeatherHost={host}\nAdvertHost={host}\nWeatherSiteHost={host}\n"
            f"ProbeHost=127.0.0.1\nProbePort={standin.server_port}\nNewsFeed=http://{host}/news.rss\n")
        caches = [os.path.join(self.sandbox.program_dir, name)
                  for name in ("Weater.xml", "News.xml", "Adv.xml")]

        x = self.start_x()
        sidebar = self.start_sidebar(x)
        sidebar.wait_for_window()
        wait_for(lambda: all(os.path.exists(c) for c in caches), timeout=20,
                 what="the three caches written after good downloads")
        x.screenshot(self.artefact("feeds-online.png"))
        self.assertNotIn("balloon:", sidebar.log())
        self.assertEqual(sidebar.stop(), 0)
        # Save never writes the hand-edited section and keeps it.
        self.assertIn(f"[Services]\nWeatherHost={host}\n", self.sandbox.read_settings())

        # Offline: the probe's port is closed; the caches are shown and kept.
        standin.stop()
        before = [read_bytes(c) for c in caches]
        offline = self.start_sidebar(x)
        offline.wait_for_window()
        offline.wait_for_log(r"balloon: Error of recieving weather! \| Bad connection to Internet"
                             r"\\nPlease, check up connection to the Internet\.\\nLast successful "
                             r"downloaded weather used\.", timeout=20)
        x.screenshot(self.artefact("feeds-offline.png"))
        self.assertEqual(offline.stop(), 0)
        self.assertEqual([read_bytes(c) for c in caches], before)

    def test_headlines_written_right_to_left_start_at_the_right_edge(self):
        standin = StandIn(ARABIC_NEWS)
        self.addCleanup(standin.stop)
        host = f"127.0.0.1:{standin.server_port}"
        self.sandbox.write_settings(
            "[Weather]\nCityID=ABCD0001\n[News]\nDefLanguage=Arabic\n"
            f"[Services]\nWeatherHost={host}\nAdvertHost={host}\nProbeHost=127.0.0.1\n"
            f"ProbePort={standin.server_port}\nNewsFeed=http://{host}/news.rss\n")
        x = self.start_x()
        sidebar = self.start_sidebar(x)
        window = sidebar.wait_for_window()
        news = os.path.join(self.sandbox.root, "news-panel.png")

        def headline_ink():
            """Left and right end of the first headline's blue ink in its label (x 10 to 200)."""
            x.run("import", "-window", str(window), "-crop", f"{BAR_W}x103+0+{NEWS_TOP}",
                  "+repage", news)
            box = subprocess.run(
                ["convert", news, "-crop", "190x14+10+18", "+repage", "-fuzz", "15%",
                 "-fill", "white", "+opaque", "rgb(47,91,162)", "-format", "%@", "info:"],
                capture_output=True, text=True, timeout=30).stdout
            width, rest = box.split("x", 1)
            left = 10 + int(rest.split("+")[1])
            return left, left + int(width)

        cache = os.path.join(self.sandbox.program_dir, "News.xml")
        wait_for(lambda: os.path.exists(cache), timeout=20, what="the news downloaded")
        # Ink from the label's right end, and none in its left half.
        wait_for(lambda: headline_ink()[1] >= 190, timeout=10, what="the headline on the panel")
        self.assertGreater(headline_ink()[0], 105, "the Arabic headline starts at the right")
        x.run("import", "-window", str(window), "-crop", f"{BAR_W}x{NEWS_TOP + 103}+0+0",
              self.artefact("news-right-to-left.png"))
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
