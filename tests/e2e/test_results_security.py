"""Pages of other origins and other users of the machine cannot make the results
server search, notify, open or hand out files."""

import http.client
import http.server
import os
import socket
import subprocess
import threading
import unittest

from lfharness import SidebarTestCase, wait_for
from test_result_pages import RESULTS, start_indexed_sidebar

QUERY = "?s=relevancy&p=0&q=amber+falcon"
# Runs as another user too (a Python of the running user's home may be closed to it).
SYSTEM_PYTHON = "/usr/bin/python3"
# Runs the command in place as user nobody, so that ending it ends the command.
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]
SECRET = "TOP-SECRET-7f3a"

# Every way a foreign page can send a request: fetch, picture, form (GET and
# POST) and navigation of a frame. Resolves once every request has gone out.
ATTACK_PAGE = """<!DOCTYPE html>
<html><body><script>
const server = "http://127.0.0.1:4775/";
const targets = %(targets)s;
const sent = [];
function frame() {
  const f = document.createElement("iframe");
  f.name = "f" + Math.random().toString(36).slice(2);
  document.body.appendChild(f);
  return f;
}
function loaded(f) { return new Promise(r => { f.onload = r; setTimeout(r, 5000); }); }
window.attack = (async () => {
  for (const [run, token] of targets) {
    const params = new URLSearchParams({s: "relevancy", p: "0", q: "amber falcon", run: run});
    if (token !== null) params.set("token", token);
    const url = server + "?" + params;
    try { await fetch(url, {mode: "no-cors"}); } catch (e) {}
    await new Promise(r => { const i = new Image(); i.onload = i.onerror = r; i.src = url; });
    for (const method of ["GET", "POST"]) {
      const f = frame();
      const form = document.createElement("form");
      form.method = method; form.action = server; form.target = f.name;
      for (const [k, v] of params) {
        const input = document.createElement("input");
        input.name = k; input.value = v; form.appendChild(input);
      }
      document.body.appendChild(form);
      const done = loaded(f);
      form.submit();
      await done;
    }
    const nav = frame();
    const done = loaded(nav);
    nav.src = url;
    await done;
    sent.push(run);
  }
  // The page with its tokens cannot be read from here.
  let readable = true;
  try { await (await fetch(server + "%(query)s")).text(); } catch (e) { readable = false; }
  return {sent: sent.length, readable: readable};
})();
</script></body></html>
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def raw_get(target, host="127.0.0.1:4775"):
    """Status and body of a request sent with exactly this target and Host."""
    connection = http.client.HTTPConnection("127.0.0.1", 4775, timeout=30)
    connection.putrequest("GET", target, skip_host=True, skip_accept_encoding=True)
    connection.putheader("Host", host)
    connection.endheaders()
    answer = connection.getresponse()
    body = answer.read().decode("utf-8", "replace")
    connection.close()
    return answer.status, body


class ResultsSecurityTest(SidebarTestCase):
    def setUp(self):
        super().setUp()
        opener_env, self.opened_lines = self.stand_in_opener()
        self.secret = os.path.join(self.sandbox.root, "secret.txt")
        with open(self.secret, "w") as f:
            f.write(SECRET + "\n")
        with open(os.path.join(self.sandbox.program_dir, "secret.txt"), "w") as f:
            f.write(SECRET + "\n")
        self.sidebar, self.docs = start_indexed_sidebar(self, extra_env=opener_env)

    def serve_attack_page(self, targets, host="127.0.0.1"):
        """The attack page on another port of 127.0.0.1 (another origin of the
        same site) or, with a host mapped to 127.0.0.1, on another site."""
        folder = os.path.join(self.sandbox.root, "attacker")
        os.makedirs(folder, exist_ok=True)
        import json
        with open(os.path.join(folder, "attack.html"), "w") as f:
            f.write(ATTACK_PAGE % {"targets": json.dumps(targets), "query": QUERY})
        handler = lambda *a: http.server.SimpleHTTPRequestHandler(*a, directory=folder)
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        server = http.server.ThreadingHTTPServer(("127.0.0.1", free_port()), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return f"http://{host}:{server.server_address[1]}/attack.html"

    def balloons(self):
        """The notices of the results server (the feeds tell of the missing network)."""
        return [line for line in self.sidebar.log().splitlines()
                if line.startswith("info: balloon:") and "Query" in line]

    def test_listens_on_loopback_only(self):
        listening = subprocess.run(["ss", "-ltnH", "sport = :4775"], capture_output=True,
                                   text=True, check=True).stdout.split()
        self.assertIn("127.0.0.1:4775", listening)
        for wildcard in ("0.0.0.0:4775", "*:4775", "[::]:4775"):
            self.assertNotIn(wildcard, listening)

    def test_foreign_pages_open_nothing_and_a_hit_link_opens_its_file(self):
        hit = os.path.join(self.docs, "note00.txt")
        # The hit is among the current results: only the token would stand
        # between a foreign page and opening it, were the request served.
        raw_get("/" + QUERY)
        targets = [[hit, None], [hit, ""], [hit, "0" * 32], [self.secret, None],
                   [self.secret, "0" * 32], ["http://example.invalid/", None],
                   ["/usr/bin/xterm", None]]
        # Another port of 127.0.0.1 is the same site; evil.test another one.
        browser = self.start_chromium(["--host-resolver-rules=MAP evil.test 127.0.0.1"])
        for host, site in (("127.0.0.1", "same-site"), ("evil.test", "cross-site")):
            with self.subTest(site=site):
                browser.navigate(self.serve_attack_page(targets, host))
                outcome = browser.evaluate("window.attack", timeout=120)
                self.assertEqual(outcome, {"sent": len(targets), "readable": False})
                self.sidebar.wait_for_log(
                    rf"refused a request of another web page \(Sec-Fetch-Site: {site}\)")
        # Refused before anything: no hit was looked at, let alone opened.
        self.assertNotRegex(self.sidebar.log(), "not opening")
        self.assertEqual(self.balloons(), [])

        # Positive control: the same hit through its own link on the page.
        browser.navigate(RESULTS + QUERY)
        first = browser.evaluate("document.querySelector('#main a.red').textContent")
        self.assertTrue(first.startswith(self.docs + "/"), first)
        browser.evaluate("document.querySelector('#main a.red').click()")
        browser.wait_event("Page.loadEventFired")
        wait_for(self.opened_lines, what="the hit's link to open its file")
        # Openings are handed over in order: anything a foreign page had
        # caused would be recorded before this one.
        lines = self.opened_lines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].endswith(first), lines)
        self.assertEqual(self.sidebar.stop(), 0)
        self.assertEqual(len(self.opened_lines()), 1)

    def test_foreign_pages_cause_no_search_and_no_notice(self):
        # Each of these, served, would search or show a notice.
        script = """
(async () => {
  for (const q of ["?s=relevancy&p=0&q=a", "?s=bogus&p=0&q=amber", "?s=relevancy&p=70000&q=ab",
                   "?s=relevancy&p=0&q=amber+falcon"]) {
    const i = new Image();
    i.src = "http://127.0.0.1:4775/" + q;
    try { await i.decode(); } catch (e) {}
    try { await fetch("http://127.0.0.1:4775/" + q, {mode: "no-cors"}); } catch (e) {}
  }
  return true;
})()"""
        browser = self.start_chromium(["--host-resolver-rules=MAP evil.test 127.0.0.1"])
        browser.navigate(self.serve_attack_page([], "evil.test"))
        self.assertTrue(browser.evaluate(script))
        self.sidebar.wait_for_log(r"refused a request of another web page")
        # Typed in the address bar, the same address does its work. Notices
        # are shown in the order of their requests: one that a foreign page
        # had caused would come before this one.
        browser.navigate(RESULTS + "?s=relevancy&p=0&q=a")
        self.sidebar.wait_for_log(r"balloon: Warning! \| Query length must be more than one")
        self.assertEqual(len(self.balloons()), 1, self.balloons())

    def test_another_user_of_the_machine_is_refused(self):
        if os.geteuid() != 0:
            self.skipTest("a request as another user needs root")
        fetch = ("import http.client, sys\n"
                 "c = http.client.HTTPConnection('127.0.0.1', 4775, timeout=30)\n"
                 "c.request('GET', sys.argv[1])\n"
                 "r = c.getresponse()\n"
                 "print(r.status, r.read().decode('utf-8', 'replace'))\n")
        for target in ["/" + QUERY, "/?s=relevancy&p=0&q=a", "/images/logo.gif",
                       "/" + QUERY + "&run=" + os.path.join(self.docs, "note00.txt")]:
            with self.subTest(target=target):
                answer = subprocess.run(AS_NOBODY + [SYSTEM_PYTHON, "-c",
                                         fetch, target], capture_output=True, text=True,
                                        timeout=60, cwd="/")
                self.assertEqual(answer.returncode, 0, answer.stderr)
                self.assertTrue(answer.stdout.startswith("403 "), answer.stdout)
                self.assertIn("Access Denied", answer.stdout)
                self.assertNotIn(self.docs, answer.stdout)
        self.sidebar.wait_for_log(r"refused a connection from 127\.0\.0\.1:\d+ of user 65534")
        self.assertEqual(self.balloons(), [])
        self.assertEqual(self.opened_lines(), [])
        # The user's own request is served.
        status, body = raw_get("/" + QUERY)
        self.assertEqual(status, 200)
        self.assertIn(os.path.join(self.docs, "note"), body)

    def test_files_outside_the_images_folder_are_refused(self):
        settings = os.path.basename(self.sandbox.settings_file)
        for target in ["/images/../secret.txt", "/images/%2e%2e/secret.txt",
                       "/images/%2E%2E%2Fsecret.txt", "/images/..%2fsecret.txt",
                       "/images/../../secret.txt", "/images/%2e%2e/%2e%2e/secret.txt",
                       "/images/" + self.secret, "/images/" + self.secret.replace("/", "%2F"),
                       "/images//etc/passwd", "/images/../../../../../../etc/passwd",
                       "/x/images/%2e%2e/" + settings, "/images/../" + settings]:
            with self.subTest(target=target):
                status, body = raw_get(target)
                self.assertNotEqual(status, 200)
                self.assertNotIn(SECRET, body)
                self.assertNotIn("root:", body)
        # In the browser too: the picture requests fail, from a foreign page
        # (every one) and from our own pages (those outside the folder).
        browser = self.start_chromium()
        script = """
(async () => {
  const out = [];
  for (const path of ["images/%2e%2e/secret.txt", "images/..%2fsecret.txt",
                      "images/logo.gif"]) {
    const i = new Image();
    i.src = "http://127.0.0.1:4775/" + path;
    try { await i.decode(); } catch (e) {}
    out.push(i.naturalWidth);
  }
  return out;
})()"""
        browser.navigate(self.serve_attack_page([]))
        self.assertEqual(browser.evaluate(script), [0, 0, 0])
        browser.navigate(RESULTS + QUERY)
        widths = browser.evaluate(script)
        self.assertEqual(widths[:2], [0, 0])
        # A picture of the images folder still loads, so the refusals are not blanket.
        self.assertGreater(widths[2], 0)

    def test_a_foreign_host_name_is_refused(self):
        browser = self.start_chromium(["--host-resolver-rules=MAP evil.test 127.0.0.1"])
        for path in ["/" + QUERY, "/images/logo.gif", "/" + QUERY + "&run=" + self.secret]:
            with self.subTest(path=path):
                browser.navigate("http://evil.test:4775" + path)
                text = browser.evaluate("document.documentElement.outerHTML")
                self.assertIn("Access Denied", text)
                self.assertNotIn("note00.txt", text)
                self.assertNotIn("token=", text)
        status, body = raw_get("/" + QUERY, host="evil.test:4775")
        self.assertEqual(status, 403)
        self.assertNotIn("token=", body)
        self.assertEqual(self.opened_lines(), [])

    def test_our_pages_reached_as_localhost_work_too(self):
        # localhost and 127.0.0.1 are two sites to a browser; the pages link to
        # 127.0.0.1, and those links still work.
        browser = self.start_chromium()
        browser.navigate("http://localhost:4775/" + QUERY)
        browser.evaluate("document.querySelector('#main a.red').click()")
        browser.wait_event("Page.loadEventFired")
        wait_for(self.opened_lines, what="the hit's link to open its file")
        self.assertIn("note", browser.evaluate("document.body.textContent"))


class PortOfAnotherUserTest(SidebarTestCase):
    def test_a_port_held_by_another_user_is_announced_as_such(self):
        if os.geteuid() != 0:
            self.skipTest("holding the port as another user needs root")
        holder = subprocess.Popen(
            AS_NOBODY + [SYSTEM_PYTHON, "-c",
             "import socket, sys, time\n"
             "s = socket.socket()\n"
             # Connections of an earlier test's server may linger on the port,
             # and a unit test running beside this one may hold it a moment.
             # Closed ones stay in TIME-WAIT for a minute, which only
             # SO_REUSEPORT lets another user's socket bind past.
             "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
             "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)\n"
             "for _ in range(150):\n"
             "    try: s.bind(('127.0.0.1', 4775)); break\n"
             "    except OSError: time.sleep(0.2)\n"
             "s.listen()\n"
             "print('held', flush=True); time.sleep(120)\n"],
            stdout=subprocess.PIPE, text=True, cwd="/")
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline().strip(), "held")
        sidebar = self.start_sidebar(self.start_x())
        sidebar.wait_for_window()
        sidebar.wait_for_log(r"balloon: Error! \| The desktop search cannot use port 4775 of "
                             r"127\.0\.0\.1: another user of this computer \(nobody\) holds it")
        self.assertEqual(sidebar.stop(), 0)


if __name__ == "__main__":
    unittest.main()
