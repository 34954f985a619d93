#!/usr/bin/env bash
# The list of files below the search box: time from the pause in typing to the
# complete list, p50 and p95, over the indexer benchmark's corpus, against a
# baseline of the same run: every typed word as a prefix in one bare FTS5
# query of 8 rows.
#   bench/search/quick_list.sh [build-dir] [texts]     (default: build, 600)
# Environment: LF_BENCH_DIR (default /var/tmp/lf-index-bench, shared with
# bench/indexer/run.sh, whose corpus it reads; without one the text of
# /usr/share/doc is copied there as the corpus).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
index="$build/bin/lanternfly-index"
bench="$build/bench/lf_bench_quick_list"
[[ -x "$index" && -x "$bench" ]] || { echo "build first (lanternfly-index, lf_bench_quick_list)" >&2; exit 1; }
work=${LF_BENCH_DIR:-/var/tmp/lf-index-bench}
corpus="$work/corpus"
if [[ ! -f "$work/corpus.done" ]]; then
  mkdir -p "$corpus" && cp -r --no-dereference /usr/share/doc "$corpus/doc" 2>/dev/null || true
  find "$corpus" -type l -delete
fi
echo "corpus: $corpus, $(find "$corpus" -type f | wc -l) files"

# A catalogue of its own, kept for later runs: brought up to date (or made
# anew for another catalogue version) at every run.
quick="$work/quick-list"
catalog="$quick/cache/lanternfly-desktop/catalog.db"
mkdir -p "$quick/config/lanternfly-desktop" "$quick/cache"
printf '[Catalog]\nFolders=%s\nExclude=\n' "$corpus" >"$quick/config/lanternfly-desktop/ContentIndex.ini"
XDG_CONFIG_HOME="$quick/config" XDG_CACHE_HOME="$quick/cache" XDG_RUNTIME_DIR="$quick" \
  "$index" update
"$bench" "$catalog" "${2:-600}"
