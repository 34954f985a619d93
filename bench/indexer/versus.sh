#!/usr/bin/env bash
# Index time, CPU time, peak memory and catalogue size of this build's
# lanternfly-index against another build's (the baseline: an earlier commit,
# say), on the corpus of run.sh, runs taken in turn so both see the same
# machine; the fastest run of each counts.
#   bench/indexer/versus.sh BASELINE-BINARY [build-dir]
# Build the baseline first, e.g.:
#   git worktree add /tmp/base <commit> && cmake -S /tmp/base -B /tmp/base/build -G Ninja \
#     && cmake --build /tmp/base/build --target lanternfly-index
# Environment: LF_BENCH_DIR (default /var/tmp/lf-index-bench, its corpus made
# by run.sh), LF_BENCH_INDEX_RUNS (runs of each, default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline=$(realpath "${1:?usage: versus.sh BASELINE-BINARY [build-dir]}")
build=$(cd "${2:-$root/build}" && pwd)
work=${LF_BENCH_DIR:-/var/tmp/lf-index-bench}
corpus="$work/corpus"
[[ -f "$work/corpus.done" ]] || { echo "no corpus in $work: run bench/indexer/run.sh once" >&2; exit 1; }
echo "corpus: $(find "$corpus" -type f | wc -l) files, $(du -sm "$corpus" | cut -f1) MB"

one_run() { # label binary
  local dir="$work/versus-$1"
  rm -rf "$dir"; mkdir -p "$dir/config/lanternfly-desktop" "$dir/cache"
  printf '[Catalog]\nFolders=%s\nExclude=\n' "$corpus" >"$dir/config/lanternfly-desktop/ContentIndex.ini"
  XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" \
    /usr/bin/time -f '%e %M %U %S' -o "$dir.time" "$2" update 2>/dev/null
  local s kb user sys
  read -r s kb user sys <"$dir.time"
  local size
  size=$(du -sb "$dir/cache/lanternfly-desktop"/catalog.db* | awk '{ t += $1 } END { printf "%.1f", t / 1e6 }')
  echo "$1 $s s, cpu $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.1f", u + s }') s, peak $((kb / 1024)) MB, catalogue $size MB"
  if [[ ! -f "$work/versus-best.$1" ]] || awk -v a="$s" -v b="$(cut -d' ' -f1 "$work/versus-best.$1")" 'BEGIN { exit !(a < b) }'; then
    echo "$s $size" >"$work/versus-best.$1"
  fi
}
rm -f "$work"/versus-best.*
for round in $(seq "${LF_BENCH_INDEX_RUNS:-3}"); do
  one_run baseline "$baseline"
  one_run this "$build/bin/lanternfly-index"
done
read -r base_s base_mb <"$work/versus-best.baseline"
read -r this_s this_mb <"$work/versus-best.this"
echo "fastest: baseline $base_s s ($base_mb MB), this build $this_s s ($this_mb MB)"
awk -v a="$this_s" -v b="$base_s" -v c="$this_mb" -v d="$base_mb" \
  'BEGIN { printf "ratio: index time %.2fx the baseline, catalogue %.2fx\n", a / b, c / d }'
