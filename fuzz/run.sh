#!/usr/bin/env bash
# Runs fuzz targets for a while each and reports executions and the result.
#   fuzz/run.sh [seconds-per-target] [target...]      (default: 10 s, every target)
# The seed corpus of each target is fuzz/corpus/<target>; what a run learns
# goes to build-fuzz/corpus/<target>, a crash, leak or hang to
# build-fuzz/artifacts/<target>/. Exits non-zero when any target failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-10}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    for dir in "$here"/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

dictionary_for() {
    case "$1" in
    advert | atom | city | news | weather) echo "$here/dict/xml.dict" ;;
    open_meteo | met_norway) echo "$here/dict/json.dict" ;;
    page_template) echo "$here/dict/markup.dict" ;;
    *) [ -f "$here/dict/$1.dict" ] && echo "$here/dict/$1.dict" ;;
    esac
}

failed=0
printf '%-18s %12s %8s  %s\n' target executions seconds result
for target in "${targets[@]}"; do
    binary="$build/bin/fuzz_$target"
    if [ ! -x "$binary" ]; then
        printf '%-18s %12s %8s  %s\n' "$target" - - "missing $binary (run fuzz/build.sh)"
        failed=1
        continue
    fi
    work="$build/corpus/$target"
    artifacts="$build/artifacts/$target/"
    log="$build/logs/$target.log"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536
             -print_final_stats=1 -artifact_prefix="$artifacts")
    dictionary=$(dictionary_for "$target")
    [ -n "$dictionary" ] && options+=(-dict="$dictionary")
    start=$(date +%s)
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
        QT_LOGGING_RULES='*=false' \
        "$binary" "${options[@]}" "$work" "$here/corpus/$target" >"$log" 2>&1
    status=$?
    elapsed=$(($(date +%s) - start))
    executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
    if ((status == 0)); then
        result=ok
    else
        failed=1
        kind=$(grep -o -m1 -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer): [a-z-]+|runtime error|invariant broken: .*' "$log" | head -1)
        artifact=$(grep -o -m1 'Test unit written to [^ ]*' "$log" | awk '{print $NF}')
        result="FAILED (${kind:-exit $status}) ${artifact:-} log: $log"
    fi
    printf '%-18s %12s %8s  %s\n' "$target" "${executions:-?}" "$elapsed" "$result"
done
exit $failed
