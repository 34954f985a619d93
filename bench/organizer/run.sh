#!/bin/bash
# Builds and runs the organizer's benchmarks and prints ratios against a
# baseline measured in the same run:
# - the upcoming-events refresh against the step-by-step widening (how many
#   times faster), and against the refresh that counts rows alone when 300
#   series are counted by their next occurrence (what that costs);
# - reading and importing an 8 MB iCalendar file against libical's bare parse.
# Usage: bench/organizer/run.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target lf_bench_upcoming_refresh lf_bench_ics_import >/dev/null
out=$(mktemp)
ics=$(mktemp)
trap 'rm -f "$out" "$ics"' EXIT
"$build/bench/lf_bench_upcoming_refresh" --benchmark_format=json --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >"$out"
"$build/bench/lf_bench_ics_import" --benchmark_format=json --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true >"$ics"
python3 - "$out" "$ics" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/", 1)[1]: r["real_time"]
          for r in runs if r.get("aggregate_name") == "median"}
print(f"{'table':<18} {'baseline (us)':>14} {'refresh (us)':>14} {'baseline/refresh':>17}")
for name in sorted({k.rsplit('_', 1)[0] for k in median}):
    base, new = median[name + "_baseline"], median[name + "_refresh"]
    print(f"{name:<18} {base:>14.1f} {new:>14.1f} {base / new:>16.4g}x")
runs = json.load(open(sys.argv[2]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
size = next(r["MB"] for r in runs if r.get("aggregate_name") == "median" and "MB" in r)
base = median["libicalParse"]
print(f"\niCalendar file of {size:.1f} MB: libical's parse {base:.0f} ms")
for name in ("read", "readAndImport"):
    print(f"{name:<18} {median[name]:>8.0f} ms  {median[name] / base:>6.2f} times libical's parse")
PY
