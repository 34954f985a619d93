"""Weather from the public providers: a new user finds a city, the panel and the forecast page.

The sidebar runs under Xvfb with openbox. Open-Meteo's forecast and geocoding services
are stand-ins on loopback answering the documented JSON shapes (the fixtures of the
feeds' unit tests); the settings dialog logs where its controls are, so clicks land on
them; the browser the program opens is a recording xdg-open, and headless Chromium
renders the forecast page from the results server.
"""

import datetime
import http.server
import json
import os
import re
import shutil
import subprocess
import threading
import unittest

from lfharness import SETTINGS_LOG, SettingsDialog, SidebarTestCase, wait_for

SCREEN_W, SCREEN_H, BAR_W = 1280, 1024, 217
BAR_LEFT = SCREEN_W - BAR_W
# The weather panel lies below the title strip (34) and the clock panel (77).
WEATHER_TOP = 34 + 77
FIXTURES = os.path.join(os.path.dirname(__file__), "..", "feeds", "fixtures")
NEWS = (b"<rss><channel><item><title>Headline</title><link>http://n/1</link>"
        b"<description>Text</description><pubDate>Mon, 14 May 2007 08:30:00 GMT</pubDate>"
        b"</item></channel></rss>")
ADVERTS = (b"<ads><a><TITLE>One</TITLE><LINK>http://x/1</LINK><CONTENT>A</CONTENT></a>"
           b"<b><TITLE>Two</TITLE><LINK>http://x/2</LINK><CONTENT>B</CONTENT></b></ads>")


def read_fixture(name):
    with open(os.path.join(FIXTURES, name), "rb") as f:
        return f.read()


def forecast_from_now():
    """The forecast fixture moved to today, in GMT, as the service answers it now."""
    answer = json.loads(read_fixture("openmeteo-forecast.json"))
    now = datetime.datetime.now(datetime.timezone.utc).replace(minute=0, second=0, microsecond=0)
    answer["utc_offset_seconds"] = 0
    answer["timezone"] = "GMT"
    answer["current"]["time"] = now.strftime("%Y-%m-%dT%H:%M")
    # The hours from the next one on: the sidebar leaves out an hour that began
    # more than an hour ago, and the clock may turn the hour while the test runs.
    answer["hourly"]["time"] = [(now + datetime.timedelta(hours=h + 1)).strftime("%Y-%m-%dT%H:%M")
                                for h in range(len(answer["hourly"]["time"]))]
    answer["daily"]["time"] = [(now.date() + datetime.timedelta(days=d)).isoformat()
                               for d in range(len(answer["daily"]["time"]))]
    return json.dumps(answer).encode()


class OpenMeteoStandIn(http.server.ThreadingHTTPServer):
    """Open-Meteo's forecast and geocoding, news and adverts on one loopback port."""

    def __init__(self):
        self.requests = []
        self.lock = threading.Lock()
        answers = {
            "/v1/forecast": ("application/json", forecast_from_now()),
            "/v1/search": ("application/json", read_fixture("openmeteo-geocoding.json")),
            "/news.rss": ("text/xml", NEWS),
            "/lfdesktop/advert/index.php": ("text/xml", ADVERTS),
        }
        standin = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with standin.lock:
                    standin.requests.append(self.path)
                kind, body = answers.get(self.path.split("?", 1)[0], ("text/plain", b""))
                self.send_response(200 if body else 404)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def seen(self, prefix=""):
        with self.lock:
            return [r for r in self.requests if r.startswith(prefix)]

    def stop(self):
        self.shutdown()
        self.server_close()


class WeatherTest(SidebarTestCase):
    def setUp(self):
        super().setUp()
        self.standin = OpenMeteoStandIn()
        self.addCleanup(self.standin.stop)
        host = f"127.0.0.1:{self.standin.server_port}"
        self.services = (
            f"[Services]\nOpenMeteoForecastUrl=http://{host}/v1/forecast\n"
            f"OpenMeteoGeocodingUrl=http://{host}/v1/search\nAdvertHost={host}\n"
            f"ProbeHost=127.0.0.1\nProbePort={self.standin.server_port}\n"
            f"NewsFeed=http://{host}/news.rss\n")
        self.x = self.start_x(SCREEN_W, SCREEN_H)

    def weather_text(self, window):
        """The weather panel as read by OCR: what the user sees, not what a label holds."""
        picture = os.path.join(self.sandbox.root, "weather-panel-ocr.png")
        self.x.run("import", "-window", str(window), "-crop", f"{BAR_W}x86+0+{WEATHER_TOP}",
                   "-resize", "300%", picture)
        return subprocess.run(["tesseract", picture, "-"], capture_output=True, text=True,
                              timeout=30).stdout

    def shows_picture(self, window, name):
        """Whether the panel's 54 x 54 picture box shows Images/Weather/<name>: drawing the
        picture over the box once more changes (almost) nothing where it is already shown."""
        box = os.path.join(self.sandbox.root, "weather-box.png")
        again = os.path.join(self.sandbox.root, "weather-box-again.png")
        self.x.run("import", "-window", str(window), "-crop",
                   f"54x54+140+{WEATHER_TOP + 18}", "+repage", box)
        picture = os.path.join(self.sandbox.program_dir, "Images", "Weather", name)
        subprocess.run(["convert", box, picture, "-composite", again], check=True, timeout=30)
        differing = subprocess.run(["compare", "-metric", "AE", "-fuzz", "12%", box, again,
                                    "null:"], capture_output=True, text=True, timeout=30).stderr
        return int(float(differing.split()[0])) < 54 * 54 // 20

    def test_new_user_finds_berlin_on_open_meteo_and_opens_its_forecast(self):
        x = self.x
        self.sandbox.write_settings(self.services)
        opener_env, opened = self.stand_in_opener()
        sidebar = self.start_sidebar(x, dict(SETTINGS_LOG, **opener_env))
        settings = SettingsDialog(sidebar, x)
        window = sidebar.wait_for_window()

        # No city yet: the panel asks for one, and nothing is asked of the service.
        sidebar.wait_for_log(r"weather: no city chosen for Open-Meteo - nothing asked", timeout=15)
        wait_for(lambda: "Choose your city" in self.weather_text(window), timeout=15,
                 what="Choose your city on the weather panel")
        x.run("import", "-window", str(window), "-crop", f"{BAR_W}x200+0+0",
              self.artefact("weather-choose-city.png"))
        self.assertEqual(self.standin.seen("/v1/forecast"), [])

        # A click on it opens the settings on the Weather tab.
        since = len(sidebar.log())
        x.click(BAR_LEFT + 60, WEATHER_TOP + 40)
        dialog = wait_for(settings.window, what="the settings dialog")
        controls = settings.page_controls("WeatherTab", since)

        # Open-Meteo, then Berlin, the first place found.
        settings.choose_in_list(controls["WeatherTab:Provider"], "Home", "Return")
        settings.click(controls["WeatherTab:NeedCity"])
        x.run("xdotool", "type", "--delay", "30", "Berlin")
        settings.click(controls["WeatherTab:SearchCity"])
        sidebar.wait_for_log(r"city search listed 3 places")
        self.assertEqual(self.standin.seen("/v1/search"),
                         ["/v1/search?name=Berlin&count=10&language=en&format=json"])
        settings.click(controls["WeatherTab:List"], dy=10)
        shown = settings.program_windows()
        settings.click(controls["WeatherTab:UseThis"])
        message = wait_for(lambda: settings.program_windows() - shown,
                           what="the message box naming the city").pop()
        x.run("xdotool", "windowactivate", "--sync", str(message), check=False)
        x.run("xdotool", "key", "Return")
        wait_for(lambda: message not in settings.program_windows(), what="the message box closed")
        x.run("import", "-window", str(dialog), self.artefact("weather-settings.png"))
        settings.click(controls["WeatherTab:SaveButton"])
        wait_for(lambda: not settings.window(), timeout=10, what="the dialog closed")

        def saved():
            lines = self.sandbox.read_settings().splitlines()
            return all(line in lines for line in (
                "Provider=OpenMeteo", "CityID=52.5244,13.4105",
                "CityName=Berlin, Land Berlin, Germany"))
        wait_for(saved, timeout=10, what="the city and the provider in the settings file")

        # The forecast is asked for at once; the panel shows its temperature and picture.
        wait_for(lambda: self.standin.seen("/v1/forecast?latitude=52.5244&longitude=13.4105&"),
                 timeout=10, what="the forecast asked for Berlin")
        wait_for(lambda: "13°C" in self.weather_text(window), timeout=15,
                 what="13°C on the weather panel")
        self.assertTrue(self.shows_picture(window, "30.png"), "the partly cloudy picture")
        self.assertFalse(self.shows_picture(window, "31.png"))
        x.run("import", "-window", str(window), "-crop", f"{BAR_W}x200+0+0",
              self.artefact("weather-panel.png"))
        cache = os.path.join(self.sandbox.program_dir, "Weather-OpenMeteo.json")
        self.assertTrue(os.path.exists(cache))

        # "[expand]" opens the forecast page of the results server.
        x.click(BAR_LEFT + 170, WEATHER_TOP + 77)
        wait_for(lambda: "http://127.0.0.1:4775/weather" in opened(), timeout=10,
                 what="the forecast page handed to the browser")
        asked = len(self.standin.seen())
        browser = self.start_chromium()
        browser.navigate("http://127.0.0.1:4775/weather")
        self.assertEqual(browser.evaluate("document.title"),
                         "Weather: Berlin, Land Berlin, Germany")
        text = browser.evaluate("document.body.innerText")
        for part in ("Partly cloudy", "Humidity 58 %", "Next 7 days", "Tomorrow", "6.3 mm",
                     "Next 48 hours", "Weather data by Open-Meteo.com"):
            self.assertIn(part, text)
        self.assertEqual(browser.evaluate("document.scripts.length"), 0)
        self.assertEqual(browser.evaluate("document.querySelectorAll('svg polyline').length"), 1)
        # Every picture came from the results server.
        self.assertEqual(browser.evaluate(
            "[...document.images].filter(i => !i.complete || i.naturalWidth == 0).length"), 0)
        browser.screenshot(self.artefact("weather-forecast-page.png"))
        self.assertEqual(len(self.standin.seen()), asked, "the page is built from the cache")
        self.assertNotIn("balloon:", sidebar.log())
        self.assertEqual(sidebar.stop(), 0)

        # Offline: the kept forecast stays on the panel and on the page.
        self.standin.stop()
        with open(cache, "rb") as f:
            kept = f.read()
        offline = self.start_sidebar(x)
        window = offline.wait_for_window()
        offline.wait_for_log(r"balloon: Error of recieving weather! \| Bad connection to Internet",
                             timeout=20)
        wait_for(lambda: "13°C" in self.weather_text(window), timeout=15,
                 what="13°C kept on the weather panel")
        # The offline notices show over the sidebar's top.
        x.screenshot(self.artefact("weather-offline.png"))
        browser.navigate("http://127.0.0.1:4775/weather")
        self.assertIn("Next 7 days", browser.evaluate("document.body.innerText"))
        with open(cache, "rb") as f:
            self.assertEqual(f.read(), kept)
        self.assertEqual(offline.stop(), 0)

    def test_a_fresh_start_with_a_city_asks_open_meteo(self):
        # No [Services] at all: the built-in address is Open-Meteo's, never the old host.
        self.sandbox.write_settings("[Weather]\nCityID=52.5244,13.4105\nCityName=Berlin\n")
        sidebar = self.start_sidebar(self.x)
        sidebar.wait_for_window()
        line = sidebar.wait_for_log(
            r"weather: (?:asking|offline, not asking) https://api\.open-meteo\.com/v1/forecast\?"
            r"latitude=52\.5244&longitude=13\.4105&", timeout=20)
        self.assertIsNotNone(line)
        self.assertNotIn("xml.weather", sidebar.log())
        self.assertEqual(sidebar.stop(), 0)
        # The log of that start, for a person to read.
        shutil.copyfile(sidebar.log_path, self.artefact("weather-fresh-start.log"))
        self.assertIn("Provider=OpenMeteo", self.sandbox.read_settings().splitlines())


if __name__ == "__main__":
    unittest.main()
