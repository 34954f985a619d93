"""An organizer database of an earlier version, with rows a script wrote, in the real program.

The database keys its changed and deleted occurrences by their number only and
holds times in the ISO form with a "T" (as most scripts write them). The
program brings it up to date when it opens it: the organizer panel lists what
is really coming (read on screen by OCR), and the calendar opens from it.
"""

import datetime
import os
import sqlite3
import subprocess
import unittest

from lfharness import SidebarTestCase, wait_for

# The Events table as earlier versions created it.
with open(os.path.join(os.path.dirname(__file__), "..", "organizer", "fixtures",
                       "old-events-table.sql")) as table:
    OLD_TABLE = table.read()
STORED = "%Y-%m-%d %H:%M:%S"
# The organizer panel's top in the sidebar, below the title strip, clock,
# weather, search and news panels.
ORG_PANEL_TOP = 34 + 77 + 86 + 52 + 103


class OldOrganizerDatabaseTest(SidebarTestCase):
    def write_old_database(self, now):
        """A weekly choir from three weeks ago, this week's moved an hour later and next
        week's deleted (by number); one script row passed an hour ago, one coming."""
        first = now + datetime.timedelta(hours=3) - datetime.timedelta(weeks=3)
        self.this_week = first + datetime.timedelta(weeks=3)
        moved = self.this_week + datetime.timedelta(hours=1)
        path = os.path.join(self.sandbox.program_dir, "Organaizer.db")
        os.remove(path)
        with sqlite3.connect(path) as db:
            db.executescript(OLD_TABLE)
            db.execute("INSERT INTO Events (ID, Start, Finish, Caption, Message, Type, "
                       "RecurrenceInfo) VALUES (1, ?, ?, 'Choir', 'Hall', 1, 'FREQ=WEEKLY')",
                       (first.strftime(STORED),
                        (first + datetime.timedelta(hours=1)).strftime(STORED)))
            db.execute("INSERT INTO Events (Start, Finish, Caption, Message, Type, ParentID, "
                       "RecurrenceIndex) VALUES (?, ?, 'Choir moved', 'Hall', 2, 1, 3), "
                       "(?, ?, 'Choir', 'Hall', 3, 1, 4)",
                       (moved.strftime(STORED),
                        (moved + datetime.timedelta(hours=1)).strftime(STORED),
                        (self.this_week + datetime.timedelta(weeks=1)).strftime(STORED),
                        (self.this_week + datetime.timedelta(weeks=1, hours=1)).strftime(STORED)))
            db.execute("INSERT INTO Events (Start, Finish, Caption, Message) VALUES "
                       "(?, ?, 'Passed', 'Gone'), (?, ?, 'Plumber', 'Kitchen sink')",
                       ((now - datetime.timedelta(hours=2)).strftime("%Y-%m-%dT%H:%M:%S"),
                        (now - datetime.timedelta(hours=1)).strftime("%Y-%m-%dT%H:%M:%S"),
                        (now + datetime.timedelta(hours=1)).strftime("%Y-%m-%dT%H:%M"),
                        (now + datetime.timedelta(hours=2)).strftime("%Y-%m-%dT%H:%M")))
        return path

    def panel_text(self, x, window):
        """The organizer panel's labels as read by OCR: what the user sees."""
        picture = os.path.join(self.sandbox.root, "org-panel.png")
        x.run("import", "-window", str(window), "-crop", f"180x100+25+{ORG_PANEL_TOP + 18}",
              "-resize", "400%", "-colorspace", "Gray", picture)
        return subprocess.run(["tesseract", picture, "-"], capture_output=True, text=True,
                              timeout=30).stdout

    def test_old_database_is_brought_up_to_date_and_shows_what_is_coming(self):
        now = datetime.datetime.now().replace(second=0, microsecond=0)
        path = self.write_old_database(now)
        # No network: the feeds' probe goes to a closed loopback port.
        self.sandbox.write_settings("[Sheduler]\nPrevPeriod=PWeek\n"
                                    "[Services]\nProbeHost=127.0.0.1\nProbePort=9\n")
        x = self.start_x()
        sidebar = self.start_sidebar(x)
        window = sidebar.wait_for_window()
        sidebar.wait_for_log(r"lf\.organizer: opened ")
        self.assertIn("keying the changed and deleted occurrences", sidebar.log())

        text = wait_for(lambda: (lambda t: t if "Plumber" in t else None)(
            self.panel_text(x, window)), timeout=15, what="the plumber on the organizer panel")
        self.assertLess(text.index("Plumber"), text.index("Choir"), text)
        self.assertNotIn("Passed", text)
        left, top, _, _ = x.geometry(window)
        x.run("import", "-window", str(window), "-crop", f"217x133+0+{ORG_PANEL_TOP}",
              self.artefact("organizer-panel-old-database.png"))

        with sqlite3.connect(path) as db:
            keys = dict(db.execute("SELECT Type, OriginalStart FROM Events WHERE ParentID = 1"))
            self.assertEqual(keys, {2: self.this_week.strftime(STORED),
                                    3: (self.this_week + datetime.timedelta(weeks=1))
                                    .strftime(STORED)})
            plumber = db.execute("SELECT Start, Finish FROM Events WHERE Caption = 'Plumber'")
            self.assertEqual(plumber.fetchone(),
                             ((now + datetime.timedelta(hours=1)).strftime(STORED),
                              (now + datetime.timedelta(hours=2)).strftime(STORED)))

        # The first label opens the calendar at the plumber's day.
        x.click(left + 60, top + ORG_PANEL_TOP + 30)
        calendar = wait_for(lambda: x.find_windows("Reminder"), timeout=10,
                            what="the calendar window")[0]
        x.wait_for_still_window(calendar)
        x.run("import", "-window", str(calendar),
              self.artefact("organizer-calendar-old-database.png"))
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
