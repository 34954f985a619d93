#!/bin/bash
# Builds and runs the peer-check benchmark and prints, for 1 and 2000 open
# connections on the machine, what answering a picture costs with each way of
# telling who made the connection, as a ratio to answering it unchecked in
# the same run (CPU time of the serving thread, kernel time included: the
# wall clock of a shared machine mostly measures the other programs).
# Usage: bench/search/peer_check.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target lf_bench_peer_check >/dev/null || {
    echo "building lf_bench_peer_check failed" >&2
    exit 1
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Other programs' connections would blur the count: a network namespace of its own when we may.
run=("$build/bench/lf_bench_peer_check" --benchmark_format=json --benchmark_repetitions=3
     --benchmark_report_aggregates_only=true)
if unshare -n true 2>/dev/null; then
    unshare -n bash -c 'ip link set lo up && "$@"' _ "${run[@]}" >"$out"
else
    "${run[@]}" >"$out"
fi
python3 - "$out" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {}
for r in runs:
    if r.get("aggregate_name") == "median":
        name, connections = r["run_name"].split("/")
        median[(name.split("_")[-1], int(connections))] = r["cpu_time"]
print(f"{'connections':>11} {'unchecked (us)':>15} {'kernel (us)':>12} {'ratio':>6} {'/proc (us)':>11} {'ratio':>7}")
for connections in sorted({c for _, c in median}):
    base = median[("baseline", connections)]
    kernel, proc = median[("kernel", connections)], median[("proc", connections)]
    print(f"{connections:>11} {base:>15.1f} {kernel:>12.1f} {kernel / base:>6.2f} {proc:>11.1f} {proc / base:>7.1f}")
PY
