#!/usr/bin/env bash
# What changed files cost: this build's lanternfly-index against another
# build's (the baseline), each on a catalogue of its own over a copy of one
# folder of run.sh's corpus (the C++ reference's HTML, about 4 500 files).
# Each build indexes the copy (not timed), then every file is touched and a
# pass reads and replaces all of them, then the copy is taken away and a pass
# removes all of them. The builds take turns, in both orders; the fastest
# pass of each counts.
#   bench/indexer/changed.sh BASELINE-BINARY [build-dir]
# Environment: LF_BENCH_DIR (default /var/tmp/lf-index-bench, its corpus made
# by run.sh), LF_BENCH_CHANGED (the corpus folder to copy, default
# cppreference_doc; doc/linux-doc-6.1 has 15 000 files), LF_BENCH_INDEX_RUNS
# (rounds, default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
baseline=$(realpath "${1:?usage: changed.sh BASELINE-BINARY [build-dir]}")
build=$(cd "${2:-$root/build}" && pwd)
work=${LF_BENCH_DIR:-/var/tmp/lf-index-bench}
source="$work/corpus/${LF_BENCH_CHANGED:-cppreference_doc}"
[[ -d $source ]] || { echo "no $source: run bench/indexer/run.sh once" >&2; exit 1; }
tree="$work/changed-tree"
echo "changed files: $(find "$source" -type f | wc -l) files, $(du -sm "$source" | cut -f1) MB from $source"

timed() { # label dir binary: one update pass, its wall and CPU time appended to $work/changed.<label>
  XDG_CONFIG_HOME="$2/config" XDG_CACHE_HOME="$2/cache" \
    /usr/bin/time -f '%e %U %S' -o "$work/changed.time" "$3" update 2>"$work/changed.log"
  local s user sys
  read -r s user sys <"$work/changed.time"
  echo "$s $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')" >>"$work/changed.$1"
  echo "  $1: $s s wall, $(tail -1 "$work/changed.$1" | cut -d' ' -f2) s CPU ($(tail -1 "$work/changed.log"))"
}

one_build() { # name binary
  local dir="$work/changed-$1"
  rm -rf "$dir" "$tree"; mkdir -p "$dir/config/lanternfly-desktop" "$dir/cache"
  cp -r "$source" "$tree"
  printf '[Catalog]\nFolders=%s\nExclude=\n' "$tree" >"$dir/config/lanternfly-desktop/ContentIndex.ini"
  XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" "$2" update 2>/dev/null
  # A new time, a second on: every file is read again and replaced.
  find "$tree" -type f -exec touch -d '+1 second' {} +
  timed "$1.replace" "$dir" "$2"
  mv "$tree" "$tree.gone"
  timed "$1.remove" "$dir" "$2"
  rm -rf "$tree.gone"
}

rm -f "$work"/changed.*
tar cf - "$source" 2>/dev/null | cat >/dev/null
for round in $(seq "${LF_BENCH_INDEX_RUNS:-2}"); do
  echo "round $round"
  if ((round % 2)); then
    one_build baseline "$baseline"; one_build this "$build/bin/lanternfly-index"
  else
    one_build this "$build/bin/lanternfly-index"; one_build baseline "$baseline"
  fi
done
fastest() { sort -n "$work/changed.$1" | head -1; }
for pass in replace remove; do
  read -r base_s base_cpu <<<"$(fastest "baseline.$pass")"
  read -r this_s this_cpu <<<"$(fastest "this.$pass")"
  awk -v p="$pass" -v a="$this_s" -v b="$base_s" -v c="$this_cpu" -v d="$base_cpu" \
    'BEGIN { printf "%-7s fastest: baseline %.2f s (%.2f s CPU), this build %.2f s (%.2f s CPU): %.2fx wall, %.2fx CPU\n", p, b, d, a, c, a / b, c / d }'
done
