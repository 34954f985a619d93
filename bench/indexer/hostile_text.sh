#!/usr/bin/env bash
# Peak memory of the indexing service for a hostile text file: 64 MB of one
# high single-byte character (read as Windows-1251, each byte becomes the
# three bytes of the euro sign in UTF-8), against the same service over one
# small file, measured in the same run.
#   bench/indexer/hostile_text.sh [build-dir]     (default: build)
# Prints the peak resident memory (VmHWM) of `lanternfly-index serve` after
# its first pass in both cases and the difference.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
index="$build/bin/lanternfly-index"
[[ -x "$index" ]] || { echo "build lanternfly-index first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

peak() { # folder -> VmHWM of serve in KiB once its first pass is done
  local home=$1
  mkdir -p "$home/.config/lanternfly-desktop" "$home/.run"
  printf '[Catalog]\nFolders=%s\n' "$home/docs" > "$home/.config/lanternfly-desktop/ContentIndex.ini"
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_RUNTIME_DIR=$home/.run \
    "$index" serve 2> "$home/log" &
  local pid=$!
  for _ in $(seq 600); do grep -q "pass done" "$home/log" && break; sleep 0.1; done
  grep -q "pass done" "$home/log" || { echo "no pass in 60 s" >&2; cat "$home/log" >&2; kill $pid; exit 1; }
  awk '/VmHWM/ {print $2}' "/proc/$pid/status"
  kill $pid; wait $pid || true
}

mkdir -p "$work/small/docs" "$work/hostile/docs"
echo "one small note" > "$work/small/docs/note.txt"
python3 -c "import sys; sys.stdout.buffer.write(b'\x88' * (64 << 20))" > "$work/hostile/docs/hostile.txt"
baseline=$(peak "$work/small")
hostile=$(peak "$work/hostile")
printf 'service peak, one small file:        %7.1f MB\n' "$(echo "$baseline / 1024" | bc -l)"
printf 'service peak, 64 MB hostile text:    %7.1f MB\n' "$(echo "$hostile / 1024" | bc -l)"
printf 'cost of the hostile file:            %7.1f MB (%.2fx the baseline peak)\n' \
  "$(echo "($hostile - $baseline) / 1024" | bc -l)" "$(echo "$hostile / $baseline" | bc -l)"
