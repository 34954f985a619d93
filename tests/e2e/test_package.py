"""The Debian package, unpacked into a read-only tree and run by an unprivileged user.

The package is made with CPack from this build's install rules (what `make deb`
does from a build of its own). The unpacked sidebar must show, keep every file
of its user in that user's XDG folders, leave the unpacked tree as it was, and
its launcher, metadata and indexer must work from there.
"""

import hashlib
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

from lfharness import BIN_DIR, WINDOW_TITLE, XServer, wait_for

BUILD_DIR = os.path.abspath(os.path.join(BIN_DIR, ".."))
APP_ID = "io.github.lanternfly.Desktop"
NOBODY = 65534


def run(*args, **kwargs):
    kwargs.setdefault("timeout", 300)
    return subprocess.run(list(args), capture_output=True, text=True, **kwargs)


def tree_state(root):
    """Every entry below root with its type, mode and, for files, checksum."""
    state = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode))
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    entry += (hashlib.sha256(f.read()).hexdigest(),)
            elif stat.S_ISLNK(info.st_mode):
                entry += (os.readlink(path),)
            state[os.path.relpath(path, root)] = entry
    return state


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def files_below(root):
    """The files and links below root, as absolute paths on the target system."""
    found = set()
    for folder, dirs, files in os.walk(root):
        for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            found.add("/" + os.path.relpath(os.path.join(folder, name), root))
    return found


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
            if any(line.startswith("LF_SANITIZE:") and line.strip().split("=", 1)[1]
                   for line in f):
                raise unittest.SkipTest("packages are made from builds without sanitizers")
        cls.work = tempfile.mkdtemp(prefix="lf-package-")
        os.chmod(cls.work, 0o755)
        made = run("cpack", "-G", "DEB", "-B", os.path.join(cls.work, "deb"),
                   "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"), cwd=BUILD_DIR)
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        debs = [os.path.join(cls.work, "deb", name)
                for name in os.listdir(os.path.join(cls.work, "deb")) if name.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = debs[0]
        cls.root = os.path.join(cls.work, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root, check=True)
        # Read-only for everyone, root included as far as the mode goes.
        run("chmod", "-R", "a-w", cls.root, check=True)
        cls.unpacked = tree_state(cls.root)

    @classmethod
    def tearDownClass(cls):
        run("chmod", "-R", "u+w", cls.work)
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        # The user: nobody when the tests run as root, else the tester, who
        # cannot write the tree either.
        self.as_user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}",
                        "--clear-groups", "--"] if os.geteuid() == 0 else []
        self.user_root = tempfile.mkdtemp(prefix="user-", dir=self.work)
        os.chmod(self.user_root, 0o755)
        self.home = os.path.join(self.user_root, "home")
        self.runtime = os.path.join(self.user_root, "runtime")
        for folder in (self.home, self.runtime):
            os.makedirs(folder, mode=0o700)
            if self.as_user:
                os.chown(folder, NOBODY, NOBODY)
        self.addCleanup(shutil.rmtree, self.user_root, True)

    def path(self, installed):
        return os.path.join(self.root, installed.lstrip("/"))

    def env(self, display=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "QT_", "WAYLAND_", "LF_"))}
        # Only HOME: the XDG folders take their defaults below it.
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "LANG": "C.UTF-8",
                    "LC_ALL": "C.UTF-8", "BROWSER": "/bin/true",
                    "PATH": self.path("/usr/bin") + ":" + env.get("PATH", "/usr/bin:/bin"),
                    "XDG_DATA_DIRS": self.path("/usr/share") + ":/usr/share"})
        if display:
            env["DISPLAY"] = display
        return env

    def user_files(self):
        return {os.path.relpath(os.path.join(folder, name), self.home)
                for folder, _, files in os.walk(self.home) for name in files}

    def test_lists_the_program_its_data_and_no_test_tools(self):
        listed = files_below(self.root)
        for expected in ("/usr/bin/lanternfly-desktop", "/usr/bin/lanternfly-index",
                         f"/usr/share/applications/{APP_ID}.desktop",
                         f"/usr/share/metainfo/{APP_ID}.metainfo.xml",
                         f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                         "/usr/share/lanternfly-desktop/Organaizer.db",
                         "/usr/share/lanternfly-desktop/screenshot.png",
                         "/usr/share/lanternfly-desktop/art/tray.png",
                         "/usr/share/lanternfly-desktop/images/logo.gif",
                         "/usr/share/lanternfly-desktop/Images/Weather/na.png",
                         "/usr/share/man/man1/lanternfly-desktop.1.gz",
                         "/usr/share/man/man1/lanternfly-index.1.gz",
                         "/usr/share/doc/lanternfly-desktop/copyright",
                         "/usr/share/doc/lanternfly-desktop/changelog.Debian.gz",
                         "/usr/lib/systemd/user/lanternfly-index.service"):
            self.assertIn(expected, listed)
        for size in (16, 22, 24, 32, 48, 64, 128, 256):
            self.assertIn(f"/usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png", listed)
        self.assertEqual(sorted(p for p in listed if p.startswith("/usr/bin/")),
                         ["/usr/bin/lanternfly-desktop", "/usr/bin/lanternfly-index"])
        self.assertFalse([p for p in listed if "test" in os.path.basename(p) or
                          "bench" in os.path.basename(p) or "render-art" in p])

        fields = run("dpkg-deb", "-f", self.deb, "Package", "Depends", check=True).stdout
        self.assertIn("Package: lanternfly-desktop", fields)
        for needed in ("libqt6widgets6", "libsqlite3-0", "libcurl4", "libical3",
                       "fonts-dejavu-core", "xdg-utils"):
            self.assertIn(needed, fields)
        for tool in ("googletest", "libgtest", "libgmock", "libbenchmark", "xvfb", "imagemagick"):
            self.assertNotIn(tool, fields)
        with open(self.path("/usr/lib/systemd/user/lanternfly-index.service")) as f:
            unit = f.read()
        self.assertIn("ExecStart=/usr/bin/lanternfly-index serve\n", unit)
        self.assertIn("Nice=10\n", unit)

    def test_make_install_lists_the_same_files(self):
        staged = os.path.join(self.user_root, "staged")
        installed = run("cmake", "--install", BUILD_DIR, "--prefix", "/usr",
                        env=dict(os.environ, DESTDIR=staged))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        self.assertEqual(files_below(staged), files_below(self.root))

    def test_launcher_and_metadata_validate_and_lintian_finds_no_error(self):
        launcher = run("desktop-file-validate",
                       self.path(f"/usr/share/applications/{APP_ID}.desktop"))
        self.assertEqual(launcher.returncode, 0, launcher.stdout + launcher.stderr)
        self.assertEqual(launcher.stdout + launcher.stderr, "")
        metadata = run("appstreamcli", "validate", "--no-net",
                       self.path(f"/usr/share/metainfo/{APP_ID}.metainfo.xml"))
        self.assertEqual(metadata.returncode, 0, metadata.stdout + metadata.stderr)
        lint = run("lintian", "--tag-display-limit", "0", self.deb)
        errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], lint.stdout)

    def test_indexer_updates_and_searches_from_the_unpacked_tree(self):
        with open(os.path.join(self.home, "letter.txt"), "w") as f:
            f.write("the unpacked indexer finds marmalade\n")
        if self.as_user:
            os.chown(os.path.join(self.home, "letter.txt"), NOBODY, NOBODY)
        index = self.path("/usr/bin/lanternfly-index")
        version = run(*self.as_user, index, "--version", env=self.env())
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertRegex(version.stdout, r"^lanternfly-index \d+\.\d+")
        updated = run(*self.as_user, index, "update", env=self.env())
        self.assertEqual(updated.returncode, 0, updated.stderr)
        found = run(*self.as_user, index, "search", "marmalade", env=self.env())
        self.assertEqual(found.returncode, 0, found.stderr)
        self.assertEqual(found.stdout, os.path.join(self.home, "letter.txt") + "\n")
        self.assertIn(".cache/lanternfly-desktop/catalog.db", self.user_files())
        self.assertEqual(tree_state(self.root), self.unpacked)

    def test_sidebar_from_its_launcher_keeps_its_files_in_the_users_folders(self):
        xserver = XServer()
        self.addCleanup(xserver.stop)
        config = os.path.join(self.home, ".config", "lanternfly-desktop")
        # Autostart on, so that the entry is written at start.
        os.makedirs(config)
        with open(os.path.join(config, "lanternfly-desktop.INI"), "w") as f:
            f.write("[MainForm]\nRunWhithWindows=1\n")
        if self.as_user:
            run("chown", "-R", f"{NOBODY}:{NOBODY}", os.path.join(self.home, ".config"),
                check=True)
        bus = self.start_session_bus()
        log_path = os.path.join(self.user_root, "sidebar.log")
        with open(log_path, "w") as log:
            if self.as_user:
                os.chown(log_path, NOBODY, NOBODY)
            # dex starts the launcher entry the way a desktop's menu does.
            launcher = subprocess.Popen(
                [*self.as_user, "dex", self.path(f"/usr/share/applications/{APP_ID}.desktop")],
                env=dict(self.env(xserver.display), DBUS_SESSION_BUS_ADDRESS=bus), cwd=self.home,
                stdout=log, stderr=log)
            self.addCleanup(self.end_sidebar)
            launcher.wait(30)

        def sidebar_window():
            windows = xserver.find_windows(WINDOW_TITLE)
            return windows[0] if windows else None
        try:
            window = wait_for(sidebar_window, 20, what="the sidebar window")
        except AssertionError:
            raise AssertionError(read(log_path)) from None
        executable = self.path("/usr/bin/lanternfly-desktop")
        self.assertEqual(len(self.sidebar_pids(executable)), 1)
        organizer = os.path.join(self.home, ".local/share/lanternfly-desktop/Organaizer.db")
        wait_for(lambda: os.path.exists(organizer), 15, what="the user's organizer database")
        wait_for(lambda: "opened" in read(log_path), 15, what="the organizer opened")
        # Docked once it is 217 pixels wide at the right edge of the screen.
        geometry = wait_for(lambda: (lambda g: g if g[2] == 217 and g[0] + g[2] == xserver.width
                                     else None)(xserver.geometry(window)),
                            10, what="the sidebar docked at the right edge")
        self.assertEqual(geometry[2], 217)
        xserver.screenshot(self.artefact("package-sidebar.png"))

        self.end_sidebar()
        log = read(log_path)
        self.assertNotIn("warning: lf.app: load settings", log)
        # Run offline, the feeds of a fresh start cannot come and say so (which of them depends
        # on how the machine is cut off); nothing else may fail.
        self.assertEqual([line for line in log.splitlines()
                          if "Error!" in line and "Error of recieving" not in line], [])
        self.assertEqual(tree_state(self.root), self.unpacked, "the unpacked tree changed")
        files = self.user_files()
        for expected in (".config/lanternfly-desktop/lanternfly-desktop.INI",
                         ".config/lanternfly-desktop/Temp.ini",
                         ".local/share/lanternfly-desktop/Organaizer.db",
                         ".config/autostart/Start Lanternfly Desktop.desktop"):
            self.assertIn(expected, files)
        outside = [f for f in files if not f.startswith((".config/", ".local/share/",
                                                        ".cache/"))]
        self.assertEqual(outside, [])
        # Nothing of the user's outside the home and the runtime folder.
        self.assertEqual(sorted(os.listdir(self.user_root)), ["home", "runtime", "sidebar.log"])
        settings = read(os.path.join(config, "lanternfly-desktop.INI"))
        self.assertIn("RunWhithWindows=1", settings)
        self.assertIn("[Weather]", settings, "saved in full at exit")
        entry = read(os.path.join(self.home, ".config/autostart/Start Lanternfly Desktop.desktop"))
        self.assertIn(f'\nExec="{executable}"\n', entry)
        self.assertIn(f"\nIcon={APP_ID}\n", entry)
        # The organizer database is a working one, not the shipped file's twin in name only.
        tables = run("sqlite3", organizer, ".tables", check=True).stdout
        self.assertIn("Events", tables)

    def start_session_bus(self):
        """The user's own session bus, so that nothing starts one on the side."""
        daemon = subprocess.Popen(
            [*self.as_user, "dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--print-address=1"],
            env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

        def end():
            daemon.terminate()
            daemon.wait(10)
            daemon.stdout.close()
        self.addCleanup(end)
        address = daemon.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return address

    def sidebar_pids(self, executable):
        pids = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink(f"/proc/{pid}/exe") == executable:
                    pids.append(int(pid))
            except OSError:
                pass
        return pids

    def end_sidebar(self):
        """Ends the unpacked sidebar (started by dex, so not our child) the way a session does."""
        executable = self.path("/usr/bin/lanternfly-desktop")
        for pid in self.sidebar_pids(executable):
            os.kill(pid, 15)
        try:
            wait_for(lambda: not self.sidebar_pids(executable), 15, what="the sidebar ended")
        except AssertionError:
            for pid in self.sidebar_pids(executable):
                os.kill(pid, 9)

    def artefact(self, name):
        folder = os.environ.get("LF_E2E_ARTEFACTS") or os.path.join(BUILD_DIR, "e2e-artefacts")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name)


if __name__ == "__main__":
    unittest.main()
