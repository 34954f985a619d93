#!/usr/bin/env bash
# What a search for a word in 200 000 files costs the process that serves the
# result pages (the sidebar), against the same process after a search with 15
# hits, measured in the same run.
#   bench/search/hits_memory.sh [build dir] [hits]
# Needs the targets lf_bench_make_catalogue and lf_results_bench_server built.
# Prints the resident memory after the small search (the baseline), the peak
# while the large search is made, paged and sorted every way, the cost (peak
# minus baseline) and the ratio of peak to baseline, and checks that the pages
# count every hit.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
hits=${2:-200000}
for tool in "$build/bench/lf_bench_make_catalogue" "$build/bench/lf_results_bench_server"; do
    [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 2; }
done
work=$(mktemp -d)
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CACHE_HOME/lanternfly-desktop" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/program"
chmod 700 "$XDG_RUNTIME_DIR"
"$build/bench/lf_bench_make_catalogue" "$XDG_CACHE_HOME/lanternfly-desktop/catalog.db" "$hits" 20000 >/dev/null
cp -r "$build/bin/images" "$work/program/images"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$build/bench/lf_results_bench_server" "$work/program" "$port" > "$work/server.out" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done

python3 - "$server" "$port" "$hits" <<'PY'
import re, sys, time, urllib.request
pid, port, hits = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])

def status(field):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(rf"^{field}:\s+(\d+)", f.read(), re.M).group(1)) / 1024

def page(query):
    started = time.monotonic()
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/?{query}", timeout=120) as answer:
        body = answer.read().decode("utf-8", "replace")
    return body, (time.monotonic() - started) * 1000

def shown(body):
    return len(re.findall(r'<a class="red"', body))

for _ in range(2):
    small, _ = page("s=relevancy&p=0&q=zanzibar+lighthouse")
assert "<b>15</b>" in small, "the small search does not find its 15 files"
baseline = status("VmRSS")
with open(f"/proc/{pid}/clear_refs", "w") as f:
    f.write("5")  # the peak starts again from here

timings = []
for query, rows in [("s=relevancy&p=0", 15), ("s=relevancy&p=15", 15), ("s=filename&p=0", 15),
                    ("s=path&p=30", 15), ("s=size&p=0", 15), ("s=date&p=64995", 15)]:
    body, ms = page(query + "&q=lantern")
    timings.append(f"{query} {ms:.0f} ms")
    assert f"from <b>{hits}</b>" in body, f"{query}: the count is not {hits}"
    assert shown(body) == rows, f"{query}: {shown(body)} rows shown"
peak = status("VmHWM")
after = status("VmRSS")
print(f"resident after a search with 15 hits (baseline): {baseline:7.1f} MB")
print(f"peak while {hits} hits are searched, paged and sorted: {peak:7.1f} MB")
print(f"cost of the large search:                     {peak - baseline:7.1f} MB "
      f"({peak / baseline:.2f}x the baseline)")
print(f"resident afterwards:                          {after:7.1f} MB")
print("pages: " + "; ".join(timings))
PY
