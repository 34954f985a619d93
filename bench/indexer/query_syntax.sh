#!/usr/bin/env bash
# A query of the search syntax against a plain phrase, in one run on the
# indexer benchmark's corpus: time to the complete ranked result in process
# (StatementProvider, as the results server asks), median of repeated runs.
#   bench/indexer/query_syntax.sh [build-dir]   (default: build; build lanternfly-index and lf_bench_index_query first)
# Environment: LF_BENCH_DIR (default /var/tmp/lf-index-bench, whose corpus
# bench/indexer/run.sh makes), LF_BENCH_RUNS (repetitions, default 21).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
index="$build/bin/lanternfly-index"
latency="$build/bench/lf_bench_index_query"
[[ -x "$index" && -x "$latency" ]] || { echo "build first (lanternfly-index, lf_bench_index_query)" >&2; exit 1; }
work=${LF_BENCH_DIR:-/var/tmp/lf-index-bench}
runs=${LF_BENCH_RUNS:-21}
corpus="$work/corpus"
[[ -d $corpus ]] || { echo "no corpus in $corpus: run bench/indexer/run.sh once" >&2; exit 1; }

# A catalogue of this build's version of its own, brought up to date (made
# anew when the version changed), so the other benchmark's stays as it is.
own="$work/query-syntax"
mkdir -p "$own/config/lanternfly-desktop" "$own/cache"
printf '[Catalog]\nFolders=%s\nExclude=\n' "$corpus" >"$own/config/lanternfly-desktop/ContentIndex.ini"
export XDG_CONFIG_HOME="$own/config" XDG_CACHE_HOME="$own/cache"
"$index" update >/dev/null 2>&1
catalog="$own/cache/lanternfly-desktop/catalog.db"
echo "catalogue: $catalog, $("$index" stats | awk -F'\t' '$1 == "files" { print $2 }') files"

phrase="return value"
query="return value exampl* ext:html"
base=$("$latency" "$catalog" "$runs" "$phrase")
syntax=$("$latency" "$catalog" "$runs" --text "$query")
printf 'text\thits\tmedian_ms\tmin_ms\n%s\n%s\n' "$base" "$syntax"
awk -F'\t' -v a="$(cut -f3 <<<"$syntax")" -v b="$(cut -f3 <<<"$base")" \
  'BEGIN { printf "query with a prefix and a filter: %.2f ms, %.2f times the one-phrase query (%.2f ms); target within 30 ms\n", a, a / b, b }'
