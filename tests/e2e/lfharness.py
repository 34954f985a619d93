"""Drives a copy of the program folder under Xvfb with openbox.

Every test gets a fresh sandbox: HOME and every XDG variable point into a
temporary folder, so a test never touches the real user's files. The program
runs from a copy of build/bin, so first-run markers and settings files of one
test never leak into another.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

BIN_DIR = os.environ.get("LF_BIN_DIR") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "bin")
PROGRAM = "lanternfly-desktop"
WINDOW_TITLE = "Lanternfly Desktop"
# The running sidebar's name and object on the session bus.
BUS_NAME = "io.github.lanternfly.Desktop"
BUS_PATH = "/io/github/lanternfly/Desktop"


def wait_for(predicate, timeout=20.0, interval=0.05, what="condition"):
    """Polls predicate until it returns a true value; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


class Sandbox:
    """A private home with the XDG folders and a copy of the program folder."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="lf-e2e-")
        self.home = os.path.join(self.root, "home")
        self.program_dir = os.path.join(self.root, "program")
        self.runtime_dir = os.path.join(self.root, "runtime")
        for sub in ("home", "home/.config", "home/.cache", "home/.local/share", "runtime"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)
        shutil.copytree(BIN_DIR, self.program_dir, symlinks=True)

    @property
    def executable(self):
        return os.path.join(self.program_dir, PROGRAM)

    @property
    def settings_file(self):
        return self.executable + ".INI"

    def env(self, display=None):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "QT_", "WAYLAND_"))}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            # xdg-open hands web addresses to $BROWSER; a test may set its own.
            "BROWSER": "/bin/true",
        })
        if display:
            env["DISPLAY"] = display
        return env

    def write_settings(self, text):
        with open(self.settings_file, "w", encoding="utf-8") as f:
            f.write(text)

    def read_settings(self):
        with open(self.settings_file, encoding="utf-8") as f:
            return f.read()

    def cleanup(self):
        for dirpath, dirnames, _ in os.walk(self.root):
            for d in dirnames:
                try:
                    os.chmod(os.path.join(dirpath, d), 0o755)
                except OSError:
                    pass
        shutil.rmtree(self.root, ignore_errors=True)


class XServer:
    """Xvfb on a free display, with openbox as the window manager."""

    def __init__(self, width=1280, height=1024, sandbox=None, window_manager=True):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.width, self.height = width, height
        self.env = dict(sandbox.env(self.display) if sandbox else os.environ, DISPLAY=self.display)
        self.wm = None
        if window_manager:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self.xprop_root(
                "_NET_SUPPORTING_WM_CHECK"), what="openbox")

    def run(self, *args, check=True, timeout=20):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True,
                              check=check, timeout=timeout)

    def xprop_root(self, atom):
        return self.run("xprop", "-root", atom, check=False).stdout

    def window_list(self, atom):
        """The windows a list property of the root names (_NET_CLIENT_LIST...), in order."""
        listed = self.xprop_root(atom).split("#", 1)[-1]
        return [int(w, 16) for w in listed.replace(",", " ").split() if w.startswith("0x")]

    def workarea(self):
        """The first desktop's work area as (x, y, width, height)."""
        numbers = re.findall(r"\d+", self.xprop_root("_NET_WORKAREA").split("=", 1)[-1])
        return tuple(int(n) for n in numbers[:4]) if len(numbers) >= 4 else None

    def find_windows(self, name, visible_only=True):
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible_only else []) + \
            ["--name", f"^{re.escape(name)}$"]
        out = self.run(*args, check=False).stdout.split()
        return [int(w) for w in out]

    def find_program_windows(self):
        """The program's mapped windows, titled or not (menus have no title)."""
        out = self.run("xdotool", "search", "--onlyvisible", "--classname", f"^{PROGRAM}$",
                       check=False).stdout.split()
        return [int(w) for w in out]

    def geometry(self, window):
        """(x, y, width, height) of a window on the root, without frame."""
        out = self.run("xwininfo", "-id", str(window)).stdout
        def field(label):
            return int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
                field("Width"), field("Height"))

    def window_property(self, window, atom):
        return self.run("xprop", "-id", str(window), atom, check=False).stdout

    def is_opaque(self, window):
        """No fade on the window, or one that has ended."""
        value = self.window_property(window, "_NET_WM_WINDOW_OPACITY")
        return "4294967295" in value or "not found" in value

    def wait_for_opaque_window(self, title, timeout=10):
        """The first window of that title, once mapped and past its fade in."""
        window = wait_for(lambda: self.find_windows(title), timeout=timeout,
                          what=f"the window {title!r}")[0]
        wait_for(lambda: self.is_opaque(window), timeout=timeout,
                 what=f"the window {title!r} past its fade in")
        return window

    def wait_for_still_window(self, window, timeout=10):
        """Waits until the window is past its fade in and two pictures of it in a row are
        the same: whatever was handed over to it is painted."""
        wait_for(lambda: self.is_opaque(window), timeout=timeout, what="the window opaque")
        last = [None]

        def still():
            picture = subprocess.run(["import", "-window", str(window), "ppm:-"], env=self.env,
                                     capture_output=True, timeout=20).stdout
            same = picture and picture == last[0]
            last[0] = picture
            return same
        wait_for(still, timeout=timeout, interval=0.1, what="the window painted")
        return window

    def click(self, x, y, button=1):
        self.run("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def set_monitors(self, *monitors):
        """Splits the screen into RandR monitors, each (name, left, width, primary), all as
        tall as the screen. The first takes the screen's one output, so that the automatic
        monitor of the whole screen goes away."""
        listed = self.run("xrandr", "--listmonitors").stdout.splitlines()[1:]
        for line in listed:
            name = line.split()[1].lstrip("+*")
            if not line.split()[1].startswith("+"):
                self.run("xrandr", "--delmonitor", name)
        for index, (name, left, width, primary) in enumerate(monitors):
            millimetres = f"{width}/{width * 254 // 960}x{self.height}/{self.height * 254 // 960}"
            self.run("xrandr", "--setmonitor", ("*" if primary else "") + name,
                     f"{millimetres}+{left}+0", "screen" if index == 0 else "none")

    def screenshot(self, path):
        self.run("import", "-window", "root", path)
        return path

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


class Sidebar:
    """One run of the program in a sandbox on a display."""

    def __init__(self, sandbox, xserver, extra_env=None):
        self.sandbox, self.xserver = sandbox, xserver
        env = sandbox.env(xserver.display if xserver else None)
        if xserver is None:
            env["QT_QPA_PLATFORM"] = "offscreen"
        env.update(extra_env or {})
        self.log_path = os.path.join(sandbox.root, f"sidebar-{time.monotonic_ns()}.log")
        self._log = open(self.log_path, "w")
        self.proc = subprocess.Popen([sandbox.executable], env=env, cwd=sandbox.home,
                                     stdout=self._log, stderr=subprocess.STDOUT)

    def wait_for_window(self, timeout=15):
        """The sidebar's X window id, once it is mapped and opaque."""
        def found():
            if self.proc.poll() is not None:
                raise AssertionError(f"the program ended early:\n{self.log()}")
            windows = self.xserver.find_windows(WINDOW_TITLE)
            return windows[0] if windows else None
        try:
            window = wait_for(found, timeout, what="the sidebar window")
            wait_for(lambda: self.xserver.is_opaque(window), timeout, what="an opaque sidebar")
        except AssertionError as error:
            raise AssertionError(f"{error}; the program's log:\n{self.log()}") from None
        return window

    def hide_with_title_strip(self, bar_left, image="minimise"):
        """Clicks the title strip's minimise or close image and waits until the sidebar hides."""
        offset = {"minimise": 176, "close": 192}[image]
        self.xserver.click(bar_left + offset + 8, 5 + 8)
        wait_for(lambda: not self.xserver.find_windows(WINDOW_TITLE), timeout=10,
                 what="the sidebar hidden")

    def click_search_box(self, bar_left):
        """Clicks into the search box of the sidebar docked at bar_left, below
        the clock (34 + 77) and weather (86) panels, to give it the keyboard."""
        search_panel_top = 34 + 77 + 86
        self.xserver.click(bar_left + 16 + 40, search_panel_top + 13 + 9)

    def log(self):
        if not self._log.closed:
            self._log.flush()
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_for_log(self, pattern, timeout=10):
        return wait_for(lambda: re.search(pattern, self.log()), timeout,
                        what=f"log line {pattern!r}")

    def stop(self, sig=signal.SIGTERM, timeout=15):
        """Ends the program with sig and returns its exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise AssertionError(f"the program did not end on {sig}:\n{self.log()}")
        self._log.close()
        return status


class SettingsDialog:
    """Drives the settings dialog with real pointer input. The program must run with
    QT_LOGGING_RULES=lf.settings.debug=true (SETTINGS_LOG): the dialog then logs where
    its controls are (lf.settings: layout <tab>:<control> x y w h)."""

    def __init__(self, sidebar, xserver):
        self.sidebar, self.x = sidebar, xserver

    def layout(self, since=0):
        """The dialog's controls from the log after offset since: name -> (x, y, w, h)."""
        found = {}
        for m in re.finditer(r"layout (\S+) (-?\d+) (-?\d+) (\d+) (\d+)",
                             self.sidebar.log()[since:]):
            found[m.group(1)] = tuple(int(v) for v in m.groups()[1:])
        return found

    def window(self):
        out = self.x.run("xdotool", "search", "--onlyvisible", "--name", "^Settings",
                         check=False).stdout.split()
        return int(out[0]) if out else None

    def program_windows(self):
        """The program's visible windows: the sidebar, the tray icon, menus, dialogs."""
        out = self.x.run("xdotool", "search", "--onlyvisible", "--class", "lanternfly-desktop",
                         check=False).stdout.split()
        return {int(w) for w in out}

    def open_from_title_strip(self, bar_left):
        """The title strip's "+" opens the sidebar's menu, whose seventh item is "Settings".
        Returns the log offset from which the dialog's first page is logged."""
        since = len(self.sidebar.log())
        shown = self.program_windows()
        self.x.click(bar_left + 159 + 8, 5 + 8)
        wait_for(lambda: self.program_windows() - shown, what="the sidebar's menu")
        self.x.run("xdotool", "key", "--delay", "50", *(["Down"] * 7), "Return")
        wait_for(self.window, what="the settings dialog")
        return since

    def click(self, rect, dx=None, dy=None):
        left, top, _, _ = self.x.geometry(self.window())
        x, y, w, h = rect
        self.x.click(left + x + (w // 2 if dx is None else dx),
                     top + y + (h // 2 if dy is None else dy))

    def choose_in_list(self, rect, *keys):
        """Opens the drop-down list at rect, presses keys in it and waits until it has
        closed: keys sent before the list is open would go elsewhere."""
        shown = self.program_windows()
        self.click(rect)
        wait_for(lambda: self.program_windows() - shown, what="the drop-down list")
        self.x.run("xdotool", "key", "--delay", "80", *keys)
        wait_for(lambda: not self.program_windows() - shown, what="the drop-down list closed")

    def page_controls(self, tab, since=0):
        """Waits for the page's controls logged after offset since; returns all controls."""
        def logged():
            found = self.layout(since)
            return found if any(name.startswith(tab + ":") for name in found) else None
        return wait_for(logged, what=f"the {tab} page laid out")

    def show_tab(self, tab):
        """Clicks the tab and waits for its page's controls; returns them."""
        since = len(self.sidebar.log())
        self.click(self.layout()[f"tab:{tab}"])
        return self.page_controls(tab, since)


SETTINGS_LOG = {"QT_LOGGING_RULES": "lf.settings.debug=true"}


class SidebarTestCase(unittest.TestCase):
    """A sandbox per test; start_x() and start_sidebar() clean up after themselves."""

    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.cleanup)

    def start_x(self, width=1280, height=1024, window_manager=True):
        xserver = XServer(width, height, self.sandbox, window_manager)
        self.addCleanup(xserver.stop)
        return xserver

    def start_sidebar(self, xserver, extra_env=None):
        sidebar = Sidebar(self.sandbox, xserver, extra_env)
        def end():
            if sidebar.proc.poll() is None:
                sidebar.proc.kill()
                sidebar.proc.wait()
        self.addCleanup(end)
        return sidebar

    def start_session_bus(self):
        """A private D-Bus session bus; returns the environment that points at it."""
        daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            env=self.sandbox.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        def end():
            daemon.terminate()
            daemon.wait(10)
            daemon.stdout.close()
        self.addCleanup(end)
        address = daemon.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        return {"DBUS_SESSION_BUS_ADDRESS": address}

    def call_sidebar(self, bus_env, method):
        """Calls a method of the running sidebar on the session bus, as a bound key would."""
        subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={BUS_NAME}",
                        BUS_PATH, f"{BUS_NAME}.{method}"],
                       env=dict(self.sandbox.env(), **bus_env), check=True,
                       capture_output=True, timeout=10)

    def run_program(self, xserver, extra_env=None, timeout=30):
        """Runs the program once more to its end (a second start); returns the finished process."""
        env = self.sandbox.env(xserver.display)
        env.update(extra_env or {})
        return subprocess.run([self.sandbox.executable], env=env, cwd=self.sandbox.home,
                              capture_output=True, text=True, timeout=timeout)

    def start_chromium(self, extra_args=()):
        """Headless Chromium with a fresh profile; the test is skipped without it."""
        if not CHROMIUM:
            self.skipTest("chromium is not installed")
        profile = tempfile.mkdtemp(prefix="profile-", dir=self.sandbox.root)
        browser = Chromium(profile, extra_args)
        self.addCleanup(browser.stop)
        return browser

    def stand_in_opener(self):
        """A recording xdg-open first on the program's PATH, so what the program
        hands to the desktop (addresses, files) is observed whatever browser the
        machine has. Returns (extra_env for start_sidebar, lines opened so far)."""
        opened = os.path.join(self.sandbox.root, "opened.txt")
        fake_bin = os.path.join(self.sandbox.root, "fake-bin")
        os.makedirs(fake_bin, exist_ok=True)
        opener = os.path.join(fake_bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f'#!/bin/sh\necho "$@" >> {opened}\n')
        os.chmod(opener, 0o755)

        def opened_lines():
            if not os.path.exists(opened):
                return []
            with open(opened) as f:
                return f.read().splitlines()
        return {"PATH": fake_bin + ":" + os.environ.get("PATH", "/usr/bin:/bin")}, opened_lines

    def artefact(self, name):
        """A path for a screenshot kept after the test (build/e2e-artefacts)."""
        folder = os.environ.get("LF_E2E_ARTEFACTS") or os.path.join(BIN_DIR, "..", "e2e-artefacts")
        os.makedirs(folder, exist_ok=True)
        return os.path.join(folder, name)


CHROMIUM = shutil.which("chromium")


class Chromium:
    """Headless Chromium driven over the DevTools protocol on a pipe (fds 3 and 4)."""

    def __init__(self, profile_dir, extra_args=()):
        import json
        self._json = json
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()
        # Chromium reads commands from fd 3 and writes answers to fd 4.
        def child_fds():
            import fcntl
            # Moved out of the way first: either pipe end may itself be fd 3 or 4.
            commands = fcntl.fcntl(to_chrome_r, fcntl.F_DUPFD, 10)
            answers = fcntl.fcntl(from_chrome_w, fcntl.F_DUPFD, 10)
            os.dup2(commands, 3)
            os.dup2(answers, 4)
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", f"--user-data-dir={profile_dir}", "--remote-debugging-pipe",
             "--window-size=1280,1024", *extra_args, "about:blank"],
            preexec_fn=child_fds, pass_fds=(3, 4, to_chrome_r, from_chrome_w),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._buffer, self._next_id, self.events = b"", 0, []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        self.call("Page.enable", session=True)

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            if time.monotonic() > deadline:
                raise AssertionError("Chromium did not answer in time")
            import select
            ready, _, _ = select.select([self._from_chrome], [], [], 0.5)
            if ready:
                chunk = os.read(self._from_chrome, 65536)
                if not chunk:
                    raise AssertionError("Chromium ended")
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return self._json.loads(message)

    def call(self, method, session=False, timeout=30, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self._to_chrome, self._json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise AssertionError(f"{method}: {answer['error']}")
                return answer["result"]
            self.events.append(answer)

    def wait_event(self, method, timeout=30):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            self.events.append(self._read_message(deadline))

    def navigate(self, url, timeout=30):
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        self.call("Page.navigate", session=True, url=url)
        self.wait_event("Page.loadEventFired", timeout)

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression (promises awaited) in the page."""
        result = self.call("Runtime.evaluate", session=True, timeout=timeout,
                           expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise AssertionError(f"script failed: {result['exceptionDetails']}")
        return result["result"].get("value")

    def screenshot(self, path):
        import base64
        data = self.call("Page.captureScreenshot", session=True, format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def stop(self):
        for fd in (self._to_chrome, self._from_chrome):
            try:
                os.close(fd)
            except OSError:
                pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
