#!/usr/bin/env bash
# Load on the results server: wrk with 64 connections against result pages,
# pictures and refused requests (foreign Host, run= without its token, paths
# out of the images folder), with the server's resident memory sampled every
# second; then 200 connections that send half a request and stall while wrk
# measures whether other clients are still served, against the same wrk run
# without the stall.
#   bench/load/run.sh [build dir] [files]
# Environment: DURATION (default 60s per mix), CONNECTIONS (64), STALLERS (200),
# STALL_SECONDS (30). Needs lanternfly-index, lf_results_bench_server and the
# program's images (targets lf_data lf_art) built in the build dir.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
files=${2:-2000}
duration=${DURATION:-60s}
connections=${CONNECTIONS:-64}
stallers=${STALLERS:-200}
stall_seconds=${STALL_SECONDS:-30}

for tool in "$build/bin/lanternfly-index" "$build/bench/lf_results_bench_server"; do
    [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 2; }
done
[ -f "$build/bin/images/logo.gif" ] || { echo "missing $build/bin/images: build lf_data lf_art" >&2; exit 2; }

work=$(mktemp -d)
server="" sampler=""
cleanup() {
    [ -n "$sampler" ] && kill "$sampler" 2>/dev/null
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$work/corpus" "$XDG_CONFIG_HOME/lanternfly-desktop" "$XDG_RUNTIME_DIR" "$work/program"
chmod 700 "$XDG_RUNTIME_DIR"

python3 - "$work/corpus" "$files" <<'PY'
import os, random, sys
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(7)
words = "alpha beta gamma delta river stone cloud paper window garden yellow orange".split()
for i in range(count):
    sub = os.path.join(folder, "d%02d" % (i % 50))
    os.makedirs(sub, exist_ok=True)
    text = [random.choice(words) for _ in range(200)]
    if i % 5 == 0:
        text.insert(random.randrange(200), "quarterly report")
    if i % 1000 == 0:
        text.insert(random.randrange(200), "zanzibar lighthouse")
    with open(os.path.join(sub, "file%05d.txt" % i), "w") as f:
        f.write(" ".join(text))
PY
printf '[Catalog]\nFolders=%s\n' "$work/corpus" >"$XDG_CONFIG_HOME/lanternfly-desktop/ContentIndex.ini"
"$build/bin/lanternfly-index" update >/dev/null
cp -r "$build/bin/images" "$work/program/images"
# What a request out of the images folder would leak.
echo "secret-beside-the-images" >"$work/program/secret.txt"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$build/bench/lf_results_bench_server" "$work/program" "$port" >"$work/server.out" 2>"$work/server.err" &
server=$!
for _ in $(seq 100); do grep -q listening "$work/server.out" && break; sleep 0.1; done
grep -q listening "$work/server.out" || { echo "server did not start" >&2; exit 1; }

rss() { awk '/^VmRSS/ {print $2}' "/proc/$server/status"; }
# VmRSS in kB once a second, for the whole run.
(while kill -0 "$server" 2>/dev/null; do rss >>"$work/rss.log"; sleep 1; done) &
sampler=$!

alive() { kill -0 "$server" 2>/dev/null || { echo "the server died" >&2; cat "$work/server.err" >&2; exit 1; }; }

failures=0
printf '%-9s %9s %9s %8s %8s %7s %7s  %s\n' mix requests req/s p50_ms p99_ms errors unexp. "RSS kB start/peak/end"
for mix in results pictures refused; do
    start_rss=$(rss)
    lines_before=$(wc -l <"$work/rss.log")
    wrk -t2 -c"$connections" -d"$duration" --latency -s "$here/statuses.lua" \
        "http://127.0.0.1:$port/" -- "$mix" "$port" >"$work/$mix.txt" 2>&1 || true
    alive
    end_rss=$(rss)
    peak_rss=$(tail -n +"$((lines_before + 1))" "$work/rss.log" | sort -n | tail -1)
    python3 - "$work/$mix.txt" "$mix" "$start_rss" "${peak_rss:-$end_rss}" "$end_rss" <<'PY' || failures=1
import re, sys
text, mix, start, peak, end = open(sys.argv[1]).read(), *sys.argv[2:]
def ms(v, unit): return float(v) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
lat = {m.group(1): ms(m.group(2), m.group(3))
       for m in re.finditer(r"^\s+(\d+)%\s+([\d.]+)(us|ms|s)\s*$", text, re.M)}
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
st = re.search(r"^statuses (.*) unexpected=(\d+) leaked=(\d+) requests=(\d+)$", text, re.M)
err = re.search(r"^errors connect=(\d+) read=(\d+) write=(\d+) status=(\d+) timeout=(\d+)$", text, re.M)
errors = sum(int(x) for x in err.groups()) - int(err.group(4))  # status errors are counted by the script
unexpected, leaked = int(st.group(2)), int(st.group(3))
print("%-9s %9s %9.0f %8.2f %8.2f %7d %7d  %s/%s/%s   [%s]" % (
    mix, st.group(4), rps, lat["50"], lat["99"], errors, unexpected + leaked, start, peak, end, st.group(1)))
sys.exit(1 if unexpected or leaked or errors else 0)
PY
done

# Clients served while stalled connections hold the server's threads.
probe() { # name -> "rps p50 p99 errors requests"
    wrk -t1 -c8 -d"${stall_seconds}s" --latency --timeout 5s -s "$here/statuses.lua" \
        "http://127.0.0.1:$port/" -- results "$port" >"$work/$1.txt" 2>&1 || true
    python3 - "$work/$1.txt" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def ms(v, unit): return float(v) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
lat = {m.group(1): ms(m.group(2), m.group(3))
       for m in re.finditer(r"^\s+(\d+)%\s+([\d.]+)(us|ms|s)\s*$", text, re.M)}
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
err = re.search(r"^errors connect=(\d+) read=(\d+) write=(\d+) status=(\d+) timeout=(\d+)$", text, re.M)
n = re.search(r"requests=(\d+)", text)
print(rps, lat.get("50", float("nan")), lat.get("99", float("nan")), sum(int(x) for x in err.groups()),
      n.group(1) if n else 0)
PY
}
read -r base_rps base_p50 base_p99 base_errors base_n < <(probe calm)
python3 "$here/stall.py" "$port" "$stallers" "$((stall_seconds + 4))" >"$work/stall.out" &
staller=$!
sleep 2
read -r stall_rps stall_p50 stall_p99 stall_errors stall_n < <(probe stalled)
wait "$staller" || true
alive
echo
printf '%-22s %9s %9s %9s %9s %7s\n' "8 clients, ${stall_seconds}s" requests req/s p50_ms p99_ms errors
printf '%-22s %9s %9.0f %9.2f %9.2f %7s\n' "calm" "$base_n" "$base_rps" "$base_p50" "$base_p99" "$base_errors"
printf '%-22s %9s %9.0f %9.2f %9.2f %7s\n' "$stallers stalled beside" "$stall_n" "$stall_rps" "$stall_p50" "$stall_p99" "$stall_errors"
python3 -c "import sys; b,s,bp,sp=map(float,sys.argv[1:]); print('ratio stalled/calm: req/s %.2f, p50 %.2f' % (s/b if b else float('nan'), sp/bp if bp else float('nan')))" \
    "$base_rps" "$stall_rps" "$base_p50" "$stall_p50"
cat "$work/stall.out"
echo "server RSS after everything: $(rss) kB; corpus $files files; wrk $connections connections, $duration per mix"
# Served at all while stalled: at least a quarter of the calm rate and no errors.
python3 -c "import sys; b,s,e=map(float,sys.argv[1:]); sys.exit(0 if s >= b/4 and e == 0 else 1)" \
    "$base_rps" "$stall_rps" "$stall_errors" || { echo "clients starved by stalled connections"; failures=1; }
exit $failures
