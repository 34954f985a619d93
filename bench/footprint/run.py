#!/usr/bin/env python3
"""Idle footprint of the sidebar against a minimal Qt window, in one run.

    bench/footprint/run.py [build dir] [idle seconds]     (default build/, 60 s)

Both programs run on the same private Xvfb + openbox display. The sidebar
runs in a private home, its feeds answered by a local stand-in, its indexer
service idle over an empty home. After the window is shown and a settling
period, the script samples /proc over the idle period and reports CPU time
(% of one core), resident memory (peak and at the end) and wake-ups per
second (context switches of all threads), for the sidebar, its indexer
service and the baseline window, with the ratios sidebar/baseline. Start-up
to a shown window comes from bench/startup.sh.
"""

import os
import subprocess
import sys
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
IDLE = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
SETTLE = 10.0
os.environ["LF_BIN_DIR"] = os.path.join(BUILD, "bin")
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from lfharness import Sandbox, Sidebar, XServer, wait_for  # noqa: E402
from test_feeds import StandIn  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime + stime


def status_value(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        path = f"/proc/{pid}/task/{task}/status"
        total += status_value(path, "voluntary_ctxt_switches")
        total += status_value(path, "nonvoluntary_ctxt_switches")
    return total


def resident_kb(pid):
    return status_value(f"/proc/{pid}/status", "VmRSS")


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except OSError:
                pass
    return found


def measure(pid):
    """CPU %, peak and final resident MB, wake-ups per second over IDLE."""
    cpu0, switches0 = cpu_seconds(pid), context_switches(pid)
    start, peak = time.monotonic(), 0
    while time.monotonic() - start < IDLE:
        peak = max(peak, resident_kb(pid))
        time.sleep(1.0)
    elapsed = time.monotonic() - start
    return {
        "cpu_pct": 100.0 * (cpu_seconds(pid) - cpu0) / elapsed,
        "rss_peak_mb": peak / 1024,
        "rss_end_mb": resident_kb(pid) / 1024,
        "wakeups_s": (context_switches(pid) - switches0) / elapsed,
    }


def main():
    sandbox = Sandbox()
    standin = StandIn()
    host = f"127.0.0.1:{standin.server_port}"
    sandbox.write_settings(
        "[Weather]\nCityID=ABCD0001\n[News]\nTimeZone=2\n"
        f"[Services]\nWeatherHost={host}\nAdvertHost={host}\nWeatherSiteHost={host}\n"
        f"ProbeHost=127.0.0.1\nProbePort={standin.server_port}\nNewsFeed=http://{host}/news.rss\n")
    x = XServer(sandbox=sandbox)
    results = {}
    try:
        baseline = subprocess.Popen([os.path.join(BUILD, "bench", "lf_bench_minimal_window")],
                                    env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for(lambda: x.find_windows("Baseline Window"), timeout=20, what="the baseline window")
        time.sleep(SETTLE)
        results["baseline"] = measure(baseline.pid)
        baseline.terminate()
        baseline.wait()

        sidebar = Sidebar(sandbox, x)
        sidebar.wait_for_window(timeout=30)
        time.sleep(SETTLE)
        indexer = children(sidebar.proc.pid)
        if indexer:
            # Both idle periods run at once, as they do on a desktop.
            holder = {}
            t = threading.Thread(target=lambda: holder.update(indexer=measure(indexer[0])))
            t.start()
            results["sidebar"] = measure(sidebar.proc.pid)
            t.join()
            results["indexer service"] = holder["indexer"]
        else:
            results["sidebar"] = measure(sidebar.proc.pid)
        sidebar.stop()
    finally:
        x.stop()
        standin.stop()
        sandbox.cleanup()

    print(f"idle period {IDLE:.0f} s after {SETTLE:.0f} s settling")
    print(f"{'':18}{'CPU %':>8}{'RSS peak MB':>13}{'RSS end MB':>12}{'wake-ups/s':>12}")
    for name, r in results.items():
        print(f"{name:18}{r['cpu_pct']:8.2f}{r['rss_peak_mb']:13.1f}{r['rss_end_mb']:12.1f}"
              f"{r['wakeups_s']:12.1f}")
    b, s = results["baseline"], results["sidebar"]

    def ratio(key):
        return f"{s[key] / b[key]:.2f}x" if b[key] > 0 else "n/a (baseline 0)"
    print(f"ratio sidebar/baseline: CPU {ratio('cpu_pct')}, resident {ratio('rss_peak_mb')},"
          f" wake-ups {ratio('wakeups_s')}")
    targets = s["cpu_pct"] < 1.0 and s["rss_peak_mb"] < 80
    print("targets (under 1 % of a core, under 80 MB resident):", "met" if targets else "NOT met")


if __name__ == "__main__":
    main()
