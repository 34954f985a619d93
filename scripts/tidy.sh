#!/usr/bin/env bash
# clang-tidy (.clang-tidy) over the product code, in parallel, from the
# compile database of a configured build; any warning fails.
#   scripts/tidy.sh [build-dir] [jobs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
jobs=${2:-$(nproc)}
folders='core|platform|look|indexer|feeds|organizer|pictures|search|shell|app'
# The compiler's own warnings are the build's business (GCC, -Werror); here
# they stay warnings, which the check list then filters out.
run-clang-tidy-14 -quiet -p "$build" -j "$jobs" -extra-arg=-Wno-error "^$root/($folders)/[^/]+\.cpp$" >"$build/clang-tidy.log" 2>&1 || {
    grep -E 'error:|warning:' "$build/clang-tidy.log" | sort -u || tail -40 "$build/clang-tidy.log"
    echo "clang-tidy found the above (full output in $build/clang-tidy.log)" >&2
    exit 1
}
