#!/usr/bin/env bash
# lanternfly-index over a generated home of small files (make_home.py, seeded:
# every run the same tree): index time, files per second, CPU time, peak
# memory, catalogue size, a second pass that finds nothing changed, and the
# first page of a new search in process (p50 and p95) for a word in nearly
# every file, one in a thousand files and one in a single file.
#   bench/indexer/home.sh [build-dir]     (default: build; builds what it needs)
# Environment:
#   LF_HOME_FILES     files of the home (default 1000000; 100000 for a quick run)
#   LF_HOME_BASELINE  a git revision to measure side by side in the same run
#                     (built from its own sources under LF_BENCH_DIR); the
#                     ratios are then against it
#   LF_BENCH_DIR      work folder (default /var/tmp/lf-index-bench)
#   LF_BENCH_RUNS     searches per phrase (default 20)
# Without a baseline revision the ratios are against the floor of the same
# run: reading every file of the home once (from the page cache).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
files=${LF_HOME_FILES:-1000000}
work=${LF_BENCH_DIR:-/var/tmp/lf-index-bench}
runs=${LF_BENCH_RUNS:-20}
baseline=${LF_HOME_BASELINE:-}
results="$work/home-results.tsv"
mkdir -p "$work"
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (apt-get install time)" >&2; exit 2; }

targets="lanternfly-index lf_bench_first_page"
# shellcheck disable=SC2086
cmake --build "$build" --target $targets >/dev/null

# The home, made once per size and seed.
home="$work/home-$files"
if [[ ! -f "$home.done" ]]; then
  echo "writing the generated home of $files files to $home"
  rm -rf "$home" "$home.part"
  python3 "$here/make_home.py" "$home.part" "$files" 21
  mv "$home.part" "$home"
  touch "$home.done"
fi
mb=$(du -sb "$home" | awk '{ printf "%.1f", $1 / 1e6 }')
echo "home: $home, $files files, $mb MB on disk"

# The baseline's sources as the revision has them, its first-page program
# taken from here when it has none.
if [[ -n $baseline ]]; then
  rev=$(git -C "$root" rev-parse --short "$baseline")
  base_src="$work/baseline-$rev/src"; base_build="$work/baseline-$rev/build"
  if [[ ! -d $base_src ]]; then
    mkdir -p "$base_src"
    git -C "$root" archive "$rev" | tar -x -C "$base_src"
    if ! grep -q lf_bench_first_page "$base_src/bench/indexer/CMakeLists.txt"; then
      cp "$here/FirstPage.cpp" "$base_src/bench/indexer/"
      sed -n '/^# The first page of a new search/,$p' "$here/CMakeLists.txt" >>"$base_src/bench/indexer/CMakeLists.txt"
    fi
  fi
  echo "baseline: $rev, built in $base_build"
  cmake -S "$base_src" -B "$base_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$base_build" --target $targets >/dev/null
fi

: >"$results"
record() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" | tee -a "$results"; }
phrases=("lantern" "zanzibar lighthouse" "quasar marmalade")

# Warm the page cache, and take the floor: every file read once.
tar cf - -C "$home" . | cat >/dev/null
/usr/bin/time -f '%e %U %S' -o "$work/read.time" tar cf - -C "$home" . | cat >/dev/null
read -r s user sys <"$work/read.time"
record read index_s "$s"
record read cpu_s "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"

measure() { # label build-dir
  local label=$1 dir=$2 state="$work/home-$1"
  rm -rf "$state"; mkdir -p "$state/config/lanternfly-desktop" "$state/cache"
  printf '[Catalog]\nFolders=%s\nExclude=\n' "$home" >"$state/config/lanternfly-desktop/ContentIndex.ini"
  local catalog="$state/cache/lanternfly-desktop/catalog.db"
  for pass in index nochange; do
    XDG_CONFIG_HOME="$state/config" XDG_CACHE_HOME="$state/cache" \
      /usr/bin/time -f '%e %M %U %S' -o "$state/$pass.time" "$dir/bin/lanternfly-index" update 2>"$state/$pass.log"
    read -r s kb user sys <"$state/$pass.time"
    record "$label" "${pass}_s" "$s"
    record "$label" "${pass}_cpu_s" "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
    record "$label" "${pass}_peak_mb" "$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
  done
  record "$label" files_per_s "$(awk -v f="$files" -v s="$(get "$label" index_s)" 'BEGIN { printf "%.0f", f / s }')"
  record "$label" size_mb "$(du -cb "$catalog"* | tail -1 | awk '{ printf "%.1f", $1 / 1e6 }')"
  for order in relevancy date; do
    while IFS=$'\t' read -r phrase hits p50 p95; do
      record "$label" "first_page_p50_ms[$order:$phrase] hits=$hits" "$p50"
      record "$label" "first_page_p95_ms[$order:$phrase]" "$p95"
    done < <("$dir/bench/lf_bench_first_page" "$catalog" "$runs" 15 "$order" "${phrases[@]}")
  done
}
get() { awk -F'\t' -v t="$1" -v k="$2" '$1 == t && index($2, k) == 1 { print $3; exit }' "$results"; }

[[ -n $baseline ]] && measure baseline "$base_build"
measure ours "$build"

echo
ratio() { # label key-ours key-other other-label: other / ours, above 1 is better for ours
  local a b; a=$(get ours "$2"); b=$(get "$4" "$3")
  [[ -n $a && -n $b ]] && awk -v a="$a" -v b="$b" -v l="$1" 'BEGIN { if (a > 0) printf "  %-58s %9.2f\n", l, b / a }' || true
}
if [[ -n $baseline ]]; then
  echo "ratios against $rev (the baseline's figure over ours; above 1 is better):"
  for key in index_s index_cpu_s index_peak_mb nochange_s nochange_cpu_s size_mb; do
    ratio "$key" "$key" "$key" baseline
  done
  for order in relevancy date; do
    for p in "${phrases[@]}"; do
      ratio "first page p50 [$order: $p]" "first_page_p50_ms[$order:$p]" "first_page_p50_ms[$order:$p]" baseline
      ratio "first page p95 [$order: $p]" "first_page_p95_ms[$order:$p]" "first_page_p95_ms[$order:$p]" baseline
    done
  done
fi
echo "against reading every file once (the floor; ours over it, lower is better):"
awk -v o="$(get ours index_s)" -v r="$(get read index_s)" 'BEGIN { printf "  %-58s %9.2f\n", "index time / read time", o / r }'
echo "targets: files/s $(get ours files_per_s) (>= 8800), peak $(get ours index_peak_mb) MB (< 200)," \
  "no-change pass $(get ours nochange_s) s (< 10), first page p50 [lantern] $(get ours 'first_page_p50_ms[relevancy:lantern]') ms (< 100)"
echo "raw results: $results"
