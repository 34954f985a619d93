"""The user's files under faults: a kill at any moment, a full disk, a read-only disk.

The settings file, an organizer change and a feed cache are written by
fault_writer exactly as the program writes them; the catalogue by the real
lanternfly-index. After every fault the file must be whole, hold every change
that was acknowledged, and nothing else may be left behind. An organizer
database of an earlier version, killed while it is brought up to date, is left
in its old form or its new one, never between.
"""

import os
import random
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time
import unittest

WRITER = os.environ.get("LF_FAULT_WRITER", "")
BIN_DIR = os.environ.get("LF_BIN_DIR", "")
INDEX = os.path.join(BIN_DIR, "lanternfly-index")
ORGANIZER_DB = os.path.join(BIN_DIR, "Organaizer.db")
KINDS = ("settings", "organizer", "cache")
FILE_NAMES = {"settings": "lanternfly-desktop.INI", "organizer": "Organaizer.db",
              "cache": "Weater.xml"}


def check(kind, path):
    """The highest change in a whole file; fails the test when the file is not whole."""
    out = subprocess.run([WRITER, "check", kind, path], capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise AssertionError(f"{kind} file not whole after the fault: {out.stdout}{out.stderr}")
    return int(out.stdout)


def prepare(kind, folder):
    path = os.path.join(folder, FILE_NAMES[kind])
    if kind == "settings":
        with open(path, "w") as f:
            f.write("[Foreign]\nkept=yes\n")
    elif kind == "organizer":
        shutil.copyfile(ORGANIZER_DB, path)
    return path


def write(kind, path, count):
    return subprocess.run([WRITER, "write", kind, path, str(count)], capture_output=True,
                          text=True, timeout=120)


def catalogue_env(root):
    env = dict(os.environ, HOME=os.path.join(root, "home"),
               XDG_CACHE_HOME=os.path.join(root, "cache"),
               XDG_CONFIG_HOME=os.path.join(root, "config"),
               XDG_RUNTIME_DIR=os.path.join(root, "runtime"))
    for key in ("HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[key], mode=0o700, exist_ok=True)
    return env


def make_corpus(home, files, words_per_file=400):
    rng = random.Random(11)
    vocabulary = [f"word{i}" for i in range(3000)]
    for i in range(files):
        folder = os.path.join(home, "docs", f"d{i % 40:02d}")
        os.makedirs(folder, exist_ok=True)
        text = " ".join(rng.choice(vocabulary) for _ in range(words_per_file))
        with open(os.path.join(folder, f"f{i}.txt"), "w") as f:
            f.write(f"marker{i} lanternfly fault corpus {text}\n")


def catalogue_whole(env):
    path = os.path.join(env["XDG_CACHE_HOME"], "lanternfly-desktop", "catalog.db")
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        return db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
    finally:
        db.close()


def index(env, *args, timeout=300):
    return subprocess.run([INDEX, *args], env=env, capture_output=True, text=True, timeout=timeout)


class TempCase(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="lf-faults-")
        self.addCleanup(shutil.rmtree, self.root, True)


class KilledMidWrite(TempCase):
    def test_every_acknowledged_change_survives_a_kill_at_any_moment(self):
        rng = random.Random(5)
        for kind in KINDS:
            with self.subTest(kind=kind):
                path = prepare(kind, self.root)
                acknowledged = 0
                for _ in range(12):
                    proc = subprocess.Popen([WRITER, "write", kind, path], stdout=subprocess.PIPE,
                                            text=True)
                    # Killed at a random moment once it writes, mostly mid-change.
                    first = proc.stdout.readline()
                    time.sleep(rng.uniform(0.0, 0.1))
                    proc.send_signal(signal.SIGKILL)
                    out, _ = proc.communicate()
                    out = first + out
                    acks = [int(line.split()[1]) for line in out.splitlines()
                            if line.startswith("ack ")]
                    acknowledged = max([acknowledged] + acks)
                    found = check(kind, path)
                    # The change in flight may or may not have landed; none before it is lost.
                    self.assertGreaterEqual(found, acknowledged)
                    self.assertLessEqual(found, acknowledged + 1)
                    acknowledged = found
                self.assertGreater(acknowledged, 0, "no change was ever acknowledged")
                # A kill in the instant between naming the new file and renaming
                # it leaves it behind; the next save removes such files once stale.
                for name in os.listdir(self.root):
                    if ".lf-tmp-" in name:
                        os.utime(os.path.join(self.root, name), (time.time() - 120,) * 2)
                self.assertEqual(write(kind, path, 1).returncode, 0)
                leftovers = [n for n in os.listdir(self.root)
                             if n.startswith(FILE_NAMES[kind]) and n != FILE_NAMES[kind]
                             and not n.endswith("-journal")]
                self.assertEqual(leftovers, [])

    def test_catalogue_stays_whole_when_indexing_is_killed_mid_batch(self):
        env = catalogue_env(self.root)
        make_corpus(env["HOME"], 1500)
        rng = random.Random(3)
        for _ in range(4):
            proc = subprocess.Popen([INDEX, "update"], env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.3, 1.5))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            if os.path.exists(os.path.join(env["XDG_CACHE_HOME"], "lanternfly-desktop", "catalog.db")):
                self.assertTrue(catalogue_whole(env))
        finished = index(env, "update")
        self.assertEqual(finished.returncode, 0, finished.stderr)
        found = index(env, "search", "lanternfly", "fault", "corpus")
        self.assertEqual(len(found.stdout.split()), 1500)
        self.assertEqual(index(env, "search", "marker1499").stdout.split(),
                         [os.path.join(env["HOME"], "docs", "d19", "f1499.txt")])


# The Events table as earlier versions created it.
with open(os.path.join(os.path.dirname(__file__), "..", "organizer", "fixtures",
                       "old-events-table.sql")) as table:
    OLD_ORGANIZER_TABLE = table.read()


def old_organizer_database(path, series):
    """An organizer database as earlier versions left it: each daily series with a
    changed and a deleted occurrence named by number, and a row a script wrote in
    the ISO form with a "T"."""
    with sqlite3.connect(path) as db:
        db.executescript(OLD_ORGANIZER_TABLE)
        for i in range(series):
            day = f"2025-{1 + i % 12:02d}-{1 + i % 28:02d}"
            sid = db.execute("INSERT INTO Events (Start, Finish, Caption, Type, RecurrenceInfo) "
                             "VALUES (?, ?, ?, 1, 'FREQ=DAILY;COUNT=30')",
                             (f"{day} 08:00:00", f"{day} 08:30:00", f"series {i}")).lastrowid
            for kind, index in ((2, 3 + i % 20), (3, 5 + i % 20)):
                db.execute("INSERT INTO Events (Start, Finish, Caption, Type, ParentID, "
                           "RecurrenceIndex) VALUES (?, ?, 'x', ?, ?, ?)",
                           (f"{day} 12:00:00", f"{day} 12:30:00", kind, sid, index))
            db.execute("INSERT INTO Events (Start, Finish, Caption) VALUES (?, ?, 'script')",
                       (f"{day}T18:00", f"{day}T19:00:00"))


def organizer_form(path):
    """'old' or 'new' for a whole database in either form; fails on anything between."""
    # Read-write, as the program opens it: a hot journal left by a kill is rolled back.
    with sqlite3.connect(path) as db:
        assert db.execute("PRAGMA integrity_check").fetchone()[0] == "ok"
        columns = [row[1] for row in db.execute("PRAGMA table_info(Events)")]
        t_form = db.execute("SELECT COUNT(*) FROM Events WHERE Start LIKE '%T%'").fetchone()[0]
        rows = db.execute("SELECT COUNT(*) FROM Events").fetchone()[0]
        if "OriginalStart" not in columns:
            assert t_form == rows // 4, f"{t_form} of {rows // 4} script rows left in the T form"
            return "old"
        unkeyed = db.execute("SELECT COUNT(*) FROM Events WHERE Type IN (2, 3) AND "
                             "OriginalStart IS NULL").fetchone()[0]
        assert (t_form, unkeyed) == (0, 0), f"half upgraded: {t_form} T forms, {unkeyed} unkeyed"
        return "new"


class UpgradeKilled(TempCase):
    def test_an_old_organizer_database_is_upgraded_whole_or_not_at_all(self):
        path = os.path.join(self.root, "Organaizer.db")
        old_organizer_database(path, 1500)
        with sqlite3.connect(path) as db:
            rows = db.execute("SELECT COUNT(*) FROM Events").fetchone()[0]
        # How long an upgrade takes here, measured on a copy.
        probe = os.path.join(self.root, "probe.db")
        shutil.copyfile(path, probe)
        began = time.monotonic()
        self.assertEqual(subprocess.run([WRITER, "open", "organizer", probe],
                                        capture_output=True).returncode, 0)
        took = time.monotonic() - began
        self.assertEqual(organizer_form(probe), "new")
        # Each kill hits a fresh copy of the old database; the moment of the kill
        # is halved towards the upgrade's transaction until one lands inside it,
        # so a slow or busy machine only takes more tries.
        pristine = os.path.join(self.root, "pristine.db")
        shutil.copyfile(path, pristine)
        early, late = 0.0, took
        forms, mid_upgrade = [], 0
        for _ in range(30):
            shutil.copyfile(pristine, path)
            proc = subprocess.Popen([WRITER, "open", "organizer", path], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            moment = (early + late) / 2
            time.sleep(moment)
            proc.send_signal(signal.SIGKILL)
            proc.wait()
            # A journal left behind: killed inside the upgrade's transaction.
            inside = os.path.exists(path + "-journal")
            forms.append(organizer_form(path))
            if inside:
                mid_upgrade += 1
                break
            if forms[-1] == "new":
                late = moment
            else:
                early = moment
        self.assertGreater(mid_upgrade, 0, f"no kill landed inside the upgrade: {forms}")
        self.assertEqual(forms[-1], "old", "a kill inside the upgrade left it half done")
        self.assertEqual(subprocess.run([WRITER, "open", "organizer", path],
                                        capture_output=True).returncode, 0)
        self.assertEqual(organizer_form(path), "new")
        with sqlite3.connect(path) as db:
            self.assertEqual(db.execute("SELECT COUNT(*) FROM Events").fetchone()[0], rows)
            # The fourth of 30 daily occurrences of the first series.
            self.assertEqual(db.execute("SELECT OriginalStart FROM Events WHERE ParentID = 1 "
                                        "AND Type = 2").fetchone()[0], "2025-01-04 08:00:00")


class AsUser(TempCase):
    """A corpus indexed by a user without root's rights (nobody, when the tests run as root)."""

    def setUp(self):
        super().setUp()
        self.env = catalogue_env(self.root)
        self.catalogue = os.path.join(self.env["XDG_CACHE_HOME"], "lanternfly-desktop",
                                      "catalog.db")
        make_corpus(self.env["HOME"], 30)
        self.as_user = []
        if os.geteuid() == 0:
            # Root reads any file: the commands run as nobody, who owns the tree.
            for dirpath, dirnames, filenames in os.walk(self.root):
                for name in [dirpath] + [os.path.join(dirpath, n) for n in dirnames + filenames]:
                    os.chown(name, 65534, 65534)
            self.as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        self.assertEqual(self.index("update").returncode, 0)
        self.inode = os.stat(self.catalogue).st_ino

    def index(self, *args):
        return subprocess.run(self.as_user + [INDEX, *args], env=self.env, capture_output=True,
                              text=True, timeout=120)

    def make_unreadable(self, path):
        if self.as_user:
            os.chown(path, 0, 0)
            os.chmod(path, 0o600)
        else:
            os.chmod(path, 0)

    def make_readable(self, path):
        if self.as_user:
            os.chown(path, 65534, 65534)
        os.chmod(path, 0o644)


class UnreadableFiles(AsUser):
    def test_unreadable_file_is_found_by_name_counted_and_read_once_it_may_be(self):
        secret = os.path.join(self.env["HOME"], "docs", "secret-plans.txt")
        with open(secret, "w") as f:
            f.write("hidden treasure map\n")
        self.make_unreadable(secret)
        for _ in range(2):
            done = self.index("update")
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertIn(" 1 unreadable", done.stderr)
            self.assertEqual(self.index("search", "secret", "plans").stdout.split(), [secret])
            self.assertEqual(self.index("search", "hidden", "treasure").returncode, 1)
        self.assertIn("unreadable\t1\n", self.index("stats").stdout)
        self.make_readable(secret)
        done = self.index("update")
        self.assertIn(" 0 unreadable", done.stderr)
        self.assertEqual(self.index("search", "hidden", "treasure").stdout.split(), [secret])
        self.assertIn("unreadable\t0\n", self.index("stats").stdout)


class CatalogueKeptOnErrors(AsUser):
    """A catalogue that is busy or cannot be read for a moment is reported, never replaced."""

    def assert_kept(self):
        self.assertEqual(os.stat(self.catalogue).st_ino, self.inode, "the catalogue was replaced")
        found = self.index("search", "lanternfly", "fault", "corpus")
        self.assertEqual(len(found.stdout.split()), 30, found.stderr)

    def test_busy_catalogue_is_reported_and_kept(self):
        holder = sqlite3.connect(self.catalogue, isolation_level=None, timeout=0)
        holder.execute("PRAGMA locking_mode = EXCLUSIVE")
        holder.execute("BEGIN EXCLUSIVE")
        for command in ("update", "stats"):
            failed = self.index(command)
            self.assertEqual(failed.returncode, 3, command + failed.stderr)
            self.assertRegex(failed.stderr, "(?i)locked|busy")
        holder.execute("ROLLBACK")
        holder.close()
        self.assert_kept()

    def test_unreadable_catalogue_is_reported_and_kept(self):
        self.make_unreadable(self.catalogue)
        for command in ("update", "stats"):
            failed = self.index(command)
            self.assertEqual(failed.returncode, 3, command + failed.stderr)
            self.assertTrue(failed.stderr.strip(), "no message says what went wrong")
        self.make_readable(self.catalogue)
        self.assert_kept()


def can_mount():
    if os.geteuid() != 0 or not shutil.which("mount"):
        return False
    probe = tempfile.mkdtemp(prefix="lf-mount-probe-")
    try:
        ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", probe],
                            capture_output=True).returncode == 0
        if ok:
            subprocess.run(["umount", probe])
        return ok
    finally:
        os.rmdir(probe)


@unittest.skipUnless(can_mount(), "needs root and tmpfs mounts for a small or read-only disk")
class SmallAndReadOnlyDisks(TempCase):
    def mount(self, size):
        folder = tempfile.mkdtemp(prefix="lf-disk-", dir=self.root)
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", folder])
        return folder

    def fill(self, folder):
        try:
            with open(os.path.join(folder, "filler"), "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass

    def remount_read_only(self, folder):
        subprocess.run(["mount", "-o", "remount,ro", folder], check=True)

    def test_files_are_kept_whole_on_a_full_or_read_only_disk(self):
        for kind in KINDS:
            for fault in ("full", "read-only"):
                with self.subTest(kind=kind, fault=fault):
                    folder = self.mount("1m")
                    path = prepare(kind, folder)
                    self.assertEqual(write(kind, path, 3).returncode, 0)
                    with open(path, "rb") as f:
                        before = f.read()
                    if fault == "full":
                        self.fill(folder)
                    else:
                        self.remount_read_only(folder)
                    failed = write(kind, path, 3)
                    # A clear error, not a crash and not a false "ack".
                    self.assertEqual(failed.returncode, 3, failed.stdout + failed.stderr)
                    self.assertIn("error: ", failed.stdout)
                    self.assertNotIn("ack ", failed.stdout)
                    self.assertEqual(check(kind, path), 3)
                    if kind != "organizer":
                        with open(path, "rb") as f:
                            self.assertEqual(f.read(), before)
                    extra = set(os.listdir(folder)) - {FILE_NAMES[kind], "filler"}
                    self.assertFalse({n for n in extra if not n.endswith("-journal")}, extra)

    def test_catalogue_on_a_full_disk_fails_clearly_and_recovers_when_space_returns(self):
        env = catalogue_env(self.root)
        make_corpus(env["HOME"], 600, words_per_file=1500)
        env["XDG_CACHE_HOME"] = self.mount("2m")
        failed = index(env, "update")
        self.assertNotEqual(failed.returncode, 0)
        self.assertGreater(failed.returncode, 0, "ended by a signal")
        self.assertRegex(failed.stderr + failed.stdout, "(?i)full|space")
        self.assertTrue(catalogue_whole(env))
        subprocess.run(["mount", "-o", "remount,size=256m", env["XDG_CACHE_HOME"]], check=True)
        recovered = index(env, "update")
        self.assertEqual(recovered.returncode, 0, recovered.stderr)
        self.assertEqual(len(index(env, "search", "lanternfly", "fault").stdout.split()), 600)

    def test_catalogue_on_a_full_disk_is_kept_when_it_cannot_even_be_opened(self):
        env = catalogue_env(self.root)
        make_corpus(env["HOME"], 30)
        env["XDG_CACHE_HOME"] = self.mount("4m")
        self.assertEqual(index(env, "update").returncode, 0)
        catalogue = os.path.join(env["XDG_CACHE_HOME"], "lanternfly-desktop", "catalog.db")
        inode = os.stat(catalogue).st_ino
        # Closed cleanly, it has no shared-memory index left: opening must make
        # one, and a full disk has no room for it.
        self.fill(env["XDG_CACHE_HOME"])
        for command in ("update", "stats"):
            failed = index(env, command)
            self.assertEqual(failed.returncode, 3, command + failed.stderr)
            self.assertTrue(failed.stderr.strip(), "no message says what went wrong")
        self.assertEqual(os.stat(catalogue).st_ino, inode, "the catalogue was replaced")
        os.remove(os.path.join(env["XDG_CACHE_HOME"], "filler"))
        self.assertEqual(len(index(env, "search", "lanternfly", "fault").stdout.split()), 30)

    def test_catalogue_on_a_read_only_disk_fails_clearly(self):
        env = catalogue_env(self.root)
        make_corpus(env["HOME"], 50)
        env["XDG_CACHE_HOME"] = self.mount("64m")
        self.assertEqual(index(env, "update").returncode, 0)
        self.remount_read_only(env["XDG_CACHE_HOME"])
        make_corpus(env["HOME"], 60)
        failed = index(env, "update")
        self.assertGreater(failed.returncode, 0, failed.stderr)
        self.assertTrue(failed.stderr.strip(), "no message says what went wrong")
        # What was indexed before is still searchable.
        self.assertEqual(len(index(env, "search", "lanternfly", "fault").stdout.split()), 50)


if __name__ == "__main__":
    unittest.main()
