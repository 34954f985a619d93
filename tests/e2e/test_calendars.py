"""A subscribed calendar beside the user's own events, in the real program.

A stand-in calendar service on the loopback serves a family calendar; the
settings file subscribes to it by hand, as a user may write it. The organizer
panel lists the subscribed events with the user's own (read on screen by OCR),
the calendar opens from the panel, and the keyboard switches it to the week.
"""

import datetime
import http.server
import os
import sqlite3
import subprocess
import threading
import unittest

from lfharness import SidebarTestCase, wait_for

STORED = "%Y-%m-%d %H:%M:%S"
FLOATING = "%Y%m%dT%H%M%S"
# The organizer panel's top in the sidebar, below the title strip, clock,
# weather, search and news panels.
ORG_PANEL_TOP = 34 + 77 + 86 + 52 + 103


def family_calendar(tomorrow):
    """Swimming every week since a month ago, tomorrow at 12:30; a sports day in
    tomorrow's week (Monday to Sunday): the day after, or before when tomorrow is a Sunday."""
    swimming = tomorrow.replace(hour=12, minute=30) - datetime.timedelta(weeks=4)
    sports = (tomorrow + datetime.timedelta(days=1 if tomorrow.weekday() < 6 else -1)).date()
    lines = [
        "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//stand-in//family//EN",
        "X-WR-CALNAME:Family",
        "BEGIN:VEVENT", "UID:swimming@family", "DTSTAMP:20240101T000000Z",
        "DTSTART:" + swimming.strftime(FLOATING),
        "DTEND:" + (swimming + datetime.timedelta(minutes=90)).strftime(FLOATING),
        "RRULE:FREQ=WEEKLY", "SUMMARY:Swimming", "LOCATION:Stadtbad", "END:VEVENT",
        "BEGIN:VEVENT", "UID:sports@family", "DTSTAMP:20240101T000000Z",
        "DTSTART;VALUE=DATE:" + sports.strftime("%Y%m%d"),
        "DTEND;VALUE=DATE:" + (sports + datetime.timedelta(days=1)).strftime("%Y%m%d"),
        "SUMMARY:Sports day", "END:VEVENT",
        "END:VCALENDAR",
    ]
    return ("\r\n".join(lines) + "\r\n").encode()


class CalendarService(http.server.ThreadingHTTPServer):
    """Serves one calendar at /family.ics and counts the downloads."""

    def __init__(self, body):
        self.downloads = 0
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                found = self.path == "/family.ics"
                service.downloads += found
                self.send_response(200 if found else 404)
                self.send_header("Content-Type", "text/calendar")
                self.send_header("Content-Length", str(len(body) if found else 0))
                self.end_headers()
                if found:
                    self.wfile.write(body)

            def log_message(self, *args):
                pass

        super().__init__(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.shutdown()
        self.server_close()


class SubscribedCalendarTest(SidebarTestCase):
    def ocr(self, x, window, crop, name, options=()):
        shot = os.path.join(self.sandbox.root, "shot-" + name)
        picture = os.path.join(self.sandbox.root, name)
        x.run("import", "-window", str(window), shot)
        x.run("convert", shot, "-crop", crop, "-resize", "300%", "-colorspace", "Gray",
              *options, picture)
        return subprocess.run(["tesseract", picture, "-", "--psm", "6"], capture_output=True,
                              text=True, timeout=30).stdout

    def test_subscribed_calendar_shows_beside_own_events(self):
        now = datetime.datetime.now().replace(second=0, microsecond=0)
        tomorrow = (now + datetime.timedelta(days=1)).replace(hour=0, minute=0)
        service = CalendarService(family_calendar(tomorrow))
        self.addCleanup(service.stop)
        url = f"http://127.0.0.1:{service.server_port}/family.ics"
        # The user's own: the dentist tomorrow morning.
        dentist = tomorrow.replace(hour=9)
        with sqlite3.connect(os.path.join(self.sandbox.program_dir, "Organaizer.db")) as db:
            db.execute("INSERT INTO Events (Start, Finish, Caption, Message) VALUES "
                       "(?, ?, 'Dentist', 'Bring the card')",
                       (dentist.strftime(STORED),
                        (dentist + datetime.timedelta(hours=1)).strftime(STORED)))
        self.sandbox.write_settings(
            "[Sheduler]\nPrevPeriod=PWeek\n"
            f"[Services]\nProbeHost=127.0.0.1\nProbePort={service.server_port}\n"
            f"[Subscriptions]\nCount=1\nName1=Family\nUrl1={url}\nRefresh1=60\n")

        x = self.start_x()
        sidebar = self.start_sidebar(x)
        window = sidebar.wait_for_window()
        sidebar.wait_for_log(r"lf\.organizer: 1 subscribed calendars")
        wait_for(lambda: service.downloads > 0, timeout=20, what="the calendar's download")

        # The panel: the dentist, then tomorrow's swimming (a series begun a
        # month ago counts by its next occurrence).
        text = wait_for(lambda: (lambda t: t if "Swimming" in t else None)(
            self.ocr(x, window, f"180x100+25+{ORG_PANEL_TOP + 18}", "panel.png")),
            timeout=20, what="swimming on the organizer panel")
        self.assertIn("Dentist", text)
        self.assertLess(text.index("Dentist"), text.index("Swimming"), text)
        x.run("import", "-window", str(window), "-crop", f"217x133+0+{ORG_PANEL_TOP}",
              self.artefact("organizer-panel-subscribed.png"))

        # The first label opens the calendar at the dentist's day; the key 3
        # shows the week, with the subscribed events beside the dentist.
        left, top, _, _ = x.geometry(window)
        x.click(left + 60, top + ORG_PANEL_TOP + 30)
        calendar = wait_for(lambda: x.find_windows("Reminder"), timeout=10,
                            what="the calendar window")[0]
        # Maximised, as wide columns show whole captions.
        x.run("wmctrl", "-i", "-r", hex(calendar), "-b", "add,maximized_vert,maximized_horz")
        wait_for(lambda: x.geometry(calendar)[2] > 1000, what="the calendar maximised")
        x.run("xdotool", "windowactivate", "--sync", str(calendar), check=False)
        x.run("xdotool", "key", "3")
        # The pointer out of the way.
        x.run("xdotool", "mousemove", "400", "900")

        # The week's hours (the event boxes in black and white; tomorrow's column
        # holds the only ones) and the all-day strip, read again until the week
        # is drawn with both calendars' events.
        hours_width = x.geometry(calendar)[2] - 240

        def week_drawn():
            hours = self.ocr(x, calendar, f"{hours_width}x560+45+100", "hours.png",
                             ("-threshold", "50%"))
            strip = self.ocr(x, calendar, f"{hours_width}x28+45+74", "strip.png",
                             ("-threshold", "50%"))
            seen = "Dentist" in hours and "Swimming" in hours and "Sports day" in strip
            return seen or None
        wait_for(week_drawn, timeout=30, interval=0.2,
                 what="Dentist and Swimming on Monday, Sports day in the all-day strip")
        x.run("import", "-window", str(calendar), self.artefact("calendar-subscribed-week.png"))

        self.assertEqual(sidebar.stop(), 0)
        # The subscription survives the exit's settings save; its copy is kept.
        self.assertIn(f"Url1={url}", self.sandbox.read_settings())
        copies = [name for name in os.listdir(self.sandbox.program_dir)
                  if name.startswith("Calendar-") and name.endswith(".ics")]
        self.assertEqual(len(copies), 1, copies)


if __name__ == "__main__":
    unittest.main()
