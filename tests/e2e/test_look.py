"""The whole sidebar, its menu, the settings dialog, the calendar, the note's
editor and a results page, drawn at scale 1 and 2 and kept as screenshots
(build*/e2e-artefacts/look-*.png).

Checked automatically: every panel's background is drawn at its rectangle (its
margins match the rendered picture, so nothing spills outside its panel), and
at scale 2 the pictures are the sharp 2x renderings, not 1x ones scaled up.
"""

import datetime
import math
import os
import re
import sqlite3
import struct
import unittest
import zlib

from lfharness import BIN_DIR, SidebarTestCase, wait_for
from test_feeds import StandIn

# Top to bottom, the title strip and the panels with their heights and pictures.
PANELS = [("title-strip", 34), ("panel-clock", 77), ("panel-weather", 86),
          ("panel-search", 52), ("panel-news", 103), ("panel-org", 133), ("panel-ad", 114),
          ("panel-note", 108), ("panel-pictures", 158)]
WIDTH = 217
# Columns of each panel that no label covers: the ground left of the card and
# the card's right margin.
FREE_COLUMNS = (1, 211)
TOLERANCE = 14


def pixels(x_server, image, x, y, width, height):
    """The RGB values of a rectangle of a picture file, row by row."""
    out = x_server.run("convert", image, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                       "-alpha", "off", "-depth", "8", "txt:-").stdout
    values = {}
    for line in out.splitlines()[1:]:
        match = re.match(r"(\d+),(\d+):\s*\((\d+),(\d+),(\d+)", line)
        if match:
            px, py, r, g, b = (int(v) for v in match.groups())
            values[(px, py)] = (r, g, b)
    return values


def flattened(x_server, picture, folder):
    """The picture without its alpha channel (the panels' pictures are opaque)."""
    out = os.path.join(folder, "flat-" + os.path.basename(picture))
    x_server.run("convert", picture, "-background", "black", "-flatten", out)
    return out


def write_evening_picture(path, width=320, height=240):
    """A photo-like PNG: an evening sky fading to dusk, a low sun and a dark hill."""
    sky_top, sky_low = (52, 58, 110), (244, 160, 92)
    sun, hill = (255, 214, 130), (46, 44, 58)
    rows = []
    for y in range(height):
        t = y / height
        sky = tuple(round(a + (b - a) * t) for a, b in zip(sky_top, sky_low))
        row = bytearray(b"\x00")
        for x in range(width):
            ridge = height * 0.70 + 16 * math.sin(x / width * 3.2 + 0.9)
            if y >= ridge:
                rgb = hill
            elif (x - width * 0.62) ** 2 + (y - height * 0.58) ** 2 < (height * 0.11) ** 2:
                rgb = sun
            else:
                rgb = sky
            row += bytes(rgb)
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows))))
        f.write(chunk(b"IEND", b""))


def add_coming_events(database):
    """Three events of the next day in the organizer's database, as the calendar stores them."""
    now = datetime.datetime.now().replace(minute=0, second=0, microsecond=0)
    events = [(2, 60, "Call with the garden club", "Plan the spring planting"),
              (5, 45, "Dentist", "Elm Street 4, bring the card"),
              (9, 150, "Concert: Brahms and Dvořák", "City Hall, row F")]
    stamp = "%Y-%m-%d %H:%M:%S"
    with sqlite3.connect(database) as db:
        for hours, minutes, caption, message in events:
            start = now + datetime.timedelta(hours=hours)
            finish = start + datetime.timedelta(minutes=minutes)
            db.execute("INSERT INTO Events (Start, Finish, Caption, Message) VALUES (?, ?, ?, ?)",
                       (start.strftime(stamp), finish.strftime(stamp), caption, message))


class LookTest(SidebarTestCase):
    def fill_sandbox(self):
        standin = StandIn()
        self.addCleanup(standin.stop)
        host = f"127.0.0.1:{standin.server_port}"
        self.sandbox.write_settings(
            "[Weather]\nCityID=ABCD0001\n[News]\nTimeZone=2\n"
            "[Nodes]\nCurrNode=Water the lemon tree; call Anna about the bike on Friday.\n"
            f"[Services]\nWeatherHost={host}\nAdvertHost={host}\nWeatherSiteHost={host}\n"
            f"ProbeHost=127.0.0.1\nProbePort={standin.server_port}\n"
            f"NewsFeed=http://{host}/news.rss\n")
        photos = os.path.join(self.sandbox.home, "Photos")
        os.makedirs(photos)
        write_evening_picture(os.path.join(photos, "evening.png"))
        add_coming_events(os.path.join(self.sandbox.program_dir, "Organaizer.db"))
        with open(os.path.join(self.sandbox.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_PICTURES_DIR="$HOME/Photos"\n')

    def start_filled(self, scale):
        """The sidebar at a scale factor with every panel filled; (x, window, sidebar)."""
        height = 1024 if scale == 1 else 1800
        x = self.start_x(1280 if scale == 1 else 1600, height)
        env = {"QT_LOGGING_RULES": "lf.pictures.debug=true"}
        if scale != 1:
            env["QT_SCALE_FACTOR"] = str(scale)
        sidebar = self.start_sidebar(x, env)
        window = sidebar.wait_for_window()
        caches = [os.path.join(self.sandbox.program_dir, name)
                  for name in ("Weater.xml", "News.xml", "Adv.xml")]
        wait_for(lambda: all(os.path.exists(c) for c in caches), timeout=20,
                 what="weather, news and adverts downloaded")
        sidebar.wait_for_log(r"showing ", timeout=25)
        # Docked, the bar spans the screen's height; on a loaded machine the
        # window manager may apply that after the first pictures are shown.
        try:
            wait_for(lambda: x.geometry(window)[3] == height, timeout=20,
                     what="the sidebar docked at the screen's full height")
        except AssertionError as error:
            raise AssertionError(f"{error}; it is at {x.geometry(window)}, the program's "
                                 f"log:\n{sidebar.log()}") from None
        x.wait_for_still_window(window)
        return x, window, sidebar

    def check_panels(self, x, shot, left, top, scale):
        """Each panel's free columns match its picture at that scale."""
        art = os.path.join(BIN_DIR, "art")
        suffix = "" if scale == 1 else "@2x"
        y = top
        for name, height in PANELS:
            picture = flattened(x, os.path.join(art, name + suffix + ".png"), self.sandbox.root)
            for column in FREE_COLUMNS:
                cx = column * scale
                drawn = pixels(x, shot, left + cx, y, 1, height * scale)
                wanted = pixels(x, picture, cx, 0, 1, height * scale)
                self.assertEqual(len(drawn), height * scale, name)
                bad = [row for (_, row), rgb in drawn.items()
                       if max(abs(a - b) for a, b in zip(rgb, wanted[(0, row)])) > TOLERANCE]
                self.assertFalse(bad, f"{name} at x={column}: rows {bad[:8]} differ from its "
                                      f"picture")
            y += height * scale

    def test_look_at_scale_1(self):
        self.look_at_scale(1)

    def test_look_at_scale_2(self):
        self.look_at_scale(2)

    def look_at_scale(self, scale):
        self.fill_sandbox()
        x, window, sidebar = self.start_filled(scale)
        left, top, width, height = x.geometry(window)
        self.assertEqual(width, WIDTH * scale)
        shot = x.screenshot(os.path.join(self.sandbox.root, f"shot{scale}.png"))
        x.run("convert", shot, "-crop", f"{width}x{height}+{left}+{top}", "+repage",
              self.artefact(f"look-sidebar-scale{scale}.png"))
        self.check_panels(x, shot, left, top, scale)
        if scale == 2:
            self.check_sharp_edge(x, shot, left, top)
            self.check_sharp_weather_picture(x, shot, left, top)

        # The title strip's "+" opens the menu; its seventh item is Settings.
        before = x.find_program_windows()
        x.click(left + (159 + 8) * scale, top + (5 + 8) * scale)
        menu = wait_for(lambda: set(x.find_program_windows()) - set(before), timeout=10,
                        what="the title strip's menu")
        wait_for(lambda: all(x.is_opaque(w) for w in menu), what="the menu past its fade in")
        x.screenshot(self.artefact(f"look-menu-scale{scale}.png"))
        x.run("xdotool", "key", *(["Down"] * 7), "Return")
        x.wait_for_opaque_window("Settings")
        x.screenshot(self.artefact(f"look-settings-scale{scale}.png"))
        x.run("xdotool", "key", "Escape")
        wait_for(lambda: not x.find_windows("Settings"), timeout=10,
                 what="the settings dialog closed")

        # The note's editor, then the calendar from the first coming event.
        self.shoot_window(x, "Notes", left + 60 * scale, top + 630 * scale,
                          f"look-notes-scale{scale}.png")
        x.run("xdotool", "key", "Escape")
        wait_for(lambda: not x.find_windows("Notes"), timeout=10, what="the note's editor closed")
        self.shoot_window(x, "Reminder", left + 60 * scale, top + 385 * scale,
                          f"look-calendar-scale{scale}.png")
        self.assertEqual(sidebar.stop(), 0)

    def shoot_window(self, x, title, click_x, click_y, name):
        x.click(click_x, click_y)
        x.wait_for_opaque_window(title)
        x.screenshot(self.artefact(name))

    def check_sharp_edge(self, x, shot, left, top):
        """Across the clock card's left edge, the screen holds the 2x picture's
        pixels: a 1x picture scaled up would smear the one-pixel border."""
        row = (34 + 38) * 2
        drawn = pixels(x, shot, left, top + row, 40, 1)
        picture = flattened(x, os.path.join(BIN_DIR, "art", "panel-clock@2x.png"),
                            self.sandbox.root)
        wanted = pixels(x, picture, 0, 38 * 2, 40, 1)
        for column in range(40):
            got, want = drawn[(column, 0)], wanted[(column, 0)]
            self.assertLessEqual(max(abs(a - b) for a, b in zip(got, want)), TOLERANCE,
                                 f"column {column}: {got} instead of {want}")

    def check_sharp_weather_picture(self, x, shot, left, top):
        """The weather stand-in's condition 30 is shown from its 2x file: the
        screen matches that picture drawn over the panel at (140, 18)."""
        wanted_file = os.path.join(self.sandbox.root, "weather-wanted.png")
        x.run("convert", os.path.join(BIN_DIR, "art", "panel-weather@2x.png"),
              os.path.join(BIN_DIR, "Images", "Weather", "30@2x.png"),
              "-geometry", "+280+36", "-composite", wanted_file)
        drawn = pixels(x, shot, left + 280, top + (34 + 77) * 2 + 36, 108, 108)
        wanted = pixels(x, wanted_file, 280, 36, 108, 108)
        off = sum(1 for point, rgb in drawn.items()
                  if max(abs(a - b) for a, b in zip(rgb, wanted[point])) > TOLERANCE)
        # A few pixels of rounding at the soft edges at most.
        self.assertLess(off, 108 * 108 // 50, f"{off} pixels differ from the 2x picture")

    def test_results_page(self):
        x = self.start_x()
        sidebar = self.start_sidebar(x)
        sidebar.wait_for_window()
        sidebar.wait_for_log("results server listening")
        browser = self.start_chromium(["--window-size=1100,500"])
        browser.navigate("http://127.0.0.1:4775/?s=relevancy&p=0&q=lantern")
        widths = browser.evaluate(
            "Promise.all(['/images/logo.gif', '/images/top-selected-bg.gif'].map(u => {"
            " const i = new Image(); i.src = u; return i.decode().then(() => i.naturalWidth,"
            " () => 0); }))")
        self.assertEqual(widths, [170, 1])
        browser.screenshot(self.artefact("look-results-page.png"))
        dense = self.start_chromium(["--window-size=1100,500", "--force-device-scale-factor=2"])
        dense.navigate("http://127.0.0.1:4775/?s=relevancy&p=0&q=lantern")
        self.assertEqual(dense.evaluate("window.devicePixelRatio"), 2)
        dense.screenshot(self.artefact("look-results-page-scale2.png"))
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
