"""A new user changes the settings through the tray icon with real pointer and keys.

The sidebar runs under Xvfb with openbox and a real XEmbed tray (trayer). The
settings dialog writes where its controls are to the log at debug level
(lf.settings), so clicks land on the controls whatever the fonts make of the
layout. Location search, weather, news and adverts come from one loopback
stand-in, which records what it is asked.
"""

import http.server
import os
import subprocess
import threading
import time
import unittest
import urllib.parse

from lfharness import SETTINGS_LOG, SettingsDialog, SidebarTestCase, wait_for

SCREEN_W, SCREEN_H, BAR_W = 1280, 1024, 217
FIXTURES = os.path.join(os.path.dirname(__file__), "..", "feeds", "fixtures")
PLACES = (b'<?xml version="1.0"?><search ver="2.0">'
          b'<loc id="ABCD0001" type="1">Oakton, XX</loc>'
          b'<loc id="EFGH0002" type="1">Oakton Springs, YY</loc></search>')


def read_fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def weather_document(unit_letter):
    """The fixture's conditions in the asked unit: 21 degrees C or 70 F."""
    document = read_fixture("weather.xml")
    if unit_letter == "s":
        document = document.replace(b"<tmp>21</tmp>", b"<tmp>70</tmp>")
    return document


class StandIn(http.server.ThreadingHTTPServer):
    """The location search, weather, news and advert services on one loopback port."""

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        news = read_fixture("rss-real-world.xml")
        standin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with standin.lock:
                    standin.requests.append(self.path)
                path, _, query = self.path.partition("?")
                if path == "/search/search":
                    body = PLACES
                elif path.startswith("/weather/local/"):
                    unit = urllib.parse.parse_qs(query).get("unit", ["m"])[0]
                    body = weather_document(unit)
                elif path == "/news.rss":
                    body = news
                elif path == "/lfdesktop/advert/index.php":
                    body = b"<ads><a><TITLE>Advert</TITLE><LINK>http://x/1</LINK><CONTENT>One" \
                           b"</CONTENT></a><b><TITLE>Advert</TITLE><LINK>http://x/2</LINK>" \
                           b"<CONTENT>Two</CONTENT></b></ads>"
                else:
                    body = None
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

    def seen(self):
        with self.lock:
            return list(self.requests)

    def stop(self):
        self.shutdown()
        self.server_close()


class SettingsWalkthroughTest(SidebarTestCase):
    def setUp(self):
        super().setUp()
        self.standin = StandIn()
        self.addCleanup(self.standin.stop)
        host = f"127.0.0.1:{self.standin.server_port}"
        # A new user: nothing but where the services are.
        self.sandbox.write_settings(
            f"[Services]\nWeatherHost={host}\nAdvertHost={host}\nWeatherSiteHost={host}\n"
            f"ProbeHost=127.0.0.1\nProbePort={self.standin.server_port}\n"
            f"NewsFeed=http://{host}/news.rss\n")
        self.x = self.start_x(SCREEN_W, SCREEN_H)

    # --- the tray --------------------------------------------------------------

    def start_tray(self):
        """trayer at the bottom left, reserving no screen space."""
        tray = subprocess.Popen(
            ["trayer", "--edge", "bottom", "--align", "left", "--widthtype", "request",
             "--height", "24", "--SetDockType", "false", "--SetPartialStrut", "false",
             "--transparent", "false", "--tint", "0x303030"],
            env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (tray.kill(), tray.wait()))
        wait_for(lambda: self.x.find_windows("panel"), what="the tray's panel")
        return tray

    def tray_panel(self):
        return self.x.find_windows("panel")[0]

    # --- what the user sees -----------------------------------------------------

    def sidebar_text(self, window):
        """The top of the sidebar as read by OCR: what the user sees, not what a label holds."""
        picture = os.path.join(self.sandbox.root, "sidebar-top.png")
        self.x.run("import", "-window", str(window), "-crop", f"{BAR_W}x200+0+0", "-resize", "300%",
                   picture)
        return subprocess.run(["tesseract", picture, "-"], capture_output=True, text=True,
                              timeout=30).stdout

    def shoot(self, window, name):
        self.x.run("import", "-window", str(window), self.artefact(name))

    # --- the walk-through ------------------------------------------------------

    def test_new_user_picks_a_city_fahrenheit_and_floating_mode(self):
        x = self.x
        self.start_tray()
        sidebar = self.start_sidebar(x, SETTINGS_LOG)
        settings = SettingsDialog(sidebar, x)
        window = sidebar.wait_for_window()
        wait_for(lambda: x.workarea() == (0, 0, SCREEN_W - BAR_W, SCREEN_H),
                 what="the docked sidebar's strip reserved")
        # The icon is embedded: the panel grows from its empty width.
        wait_for(lambda: x.geometry(self.tray_panel())[2] >= 16, what="the tray icon")
        self.assertNotIn("no system tray", sidebar.log())
        wait_for(lambda: any("unit=m" in r for r in self.standin.seen()),
                 what="the first weather download, in Celsius")
        wait_for(lambda: "21°C" in self.sidebar_text(window), timeout=15,
                 what="21°C on the weather panel")

        # The tray icon's menu: Show, Hide, Clock, Weather, News, Advertizing, Settings, Exit.
        left, top, width, height = x.geometry(self.tray_panel())
        shown = settings.program_windows()
        x.click(left + width // 2, top + height // 2, button=3)
        wait_for(lambda: settings.program_windows() - shown, what="the tray menu")
        x.run("xdotool", "key", "--delay", "50", *(["Down"] * 7), "Return")
        dialog = wait_for(settings.window, what="the settings dialog")
        # The dialog opens on the System tab the first time.
        settings.page_controls("SystemTab")

        # Weather: find the city, pick the second place, Fahrenheit.
        controls = settings.show_tab("WeatherTab")
        settings.click(controls["WeatherTab:NeedCity"])
        x.run("xdotool", "type", "--delay", "30", "Oakton, US")
        settings.click(controls["WeatherTab:SearchCity"])
        sidebar.wait_for_log(r"city search listed 2 places")
        self.assertIn("/search/search?where=Oakton%2C%20US", self.standin.seen())
        # The first row, then one down.
        settings.click(controls["WeatherTab:List"], dy=10)
        x.run("xdotool", "key", "Down")
        settings.click(controls["WeatherTab:Fahrenheit"], dx=8)
        shown = settings.program_windows()
        settings.click(controls["WeatherTab:UseThis"])
        message = wait_for(lambda: settings.program_windows() - shown,
                           what="the message box naming the city").pop()
        self.shoot(message, "settings-city-selected.png")
        x.run("xdotool", "windowactivate", "--sync", str(message), check=False)
        x.run("xdotool", "key", "Return")
        wait_for(lambda: message not in settings.program_windows(), what="the message box closed")
        self.shoot(dialog, "settings-weather.png")

        for tab, picture in (("NewsTab", "settings-news.png"), ("SearchTab", "settings-search.png"),
                             ("ShedulerTab", "settings-organaizer.png")):
            settings.show_tab(tab)
            self.shoot(dialog, picture)

        # System: no longer a toolbar.
        controls = settings.show_tab("SystemTab")
        # A check box takes clicks on its box and caption only, not across its whole width.
        settings.click(controls["SystemTab:AppBarCheck"], dx=8)
        self.shoot(dialog, "settings-system.png")
        weather_before = len(self.standin.seen())
        settings.click(controls["SystemTab:SaveButton"])
        saved_at = time.monotonic()
        wait_for(lambda: not settings.window(), timeout=10, what="the dialog closed")
        self.assertEqual(x.workarea(), (0, 0, SCREEN_W - BAR_W, SCREEN_H),
                         "the sidebar floats before its time")

        # The file holds the new values as soon as Save is through.
        def saved():
            text = self.sandbox.read_settings()
            return all(line in text.splitlines() for line in (
                "WeatherUnits=F", "CityID=EFGH0002", "CityName=Oakton Springs, YY", "IsAppBar=0"))
        wait_for(saved, timeout=10, what="the new values in the settings file")
        self.assertIn("[Services]", self.sandbox.read_settings())

        # Weather again at once, for the chosen city in Fahrenheit.
        wait_for(lambda: any(r.startswith("/weather/local/EFGH0002?") and r.endswith("unit=s")
                             for r in self.standin.seen()[weather_before:]),
                 timeout=10, what="the weather fetched again in Fahrenheit")
        wait_for(lambda: "70°F" in self.sidebar_text(window), timeout=15,
                 what="70°F on the weather panel")

        # Floating 2.5 s after Save: the strip is given back, the bar stays on top.
        wait_for(lambda: x.workarea() == (0, 0, SCREEN_W, SCREEN_H), timeout=10,
                 what="the strip given back")
        self.assertGreaterEqual(time.monotonic() - saved_at, 2.0)
        self.assertNotRegex(x.window_property(window, "_NET_WM_STRUT_PARTIAL"), r"\b217\b")
        wait_for(lambda: "_NET_WM_STATE_ABOVE" in x.window_property(window, "_NET_WM_STATE"),
                 timeout=10, what="the floating sidebar above other windows")
        wait_for(lambda: x.geometry(window) == (SCREEN_W - BAR_W, 0, BAR_W, SCREEN_H),
                 what="the floating sidebar at the edge, as tall as the screen")
        x.screenshot(self.artefact("settings-floating.png"))

        self.assertNotIn("balloon:", sidebar.log())
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
