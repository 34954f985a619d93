#!/usr/bin/env bash
# The PDF libraries Debian packages, side by side on the same documents:
# poppler (what the indexer used first), MuPDF and PDFium (through Qt PDF).
#   bench/indexer/pdf_text.sh [build-dir]     (default: build)
# Installs the libraries and the corpus (the PDF manuals of
# texlive-latex-base-doc and texlive-latex-recommended-doc), builds
# lf_bench_pdf_text and prints, per library: CPU and wall time, peak memory,
# words and distinct words recovered, the share of poppler's distinct words it
# found; then over damaged and hostile files (cut, overwritten, zeroed, a
# decompression bomb, deep nesting, loops), each read in a process of its
# own: crashes, hangs past the indexer's 20 s limit, the largest peak memory
# and the words recovered. Ratios are to poppler, measured in the same run.
# Environment: LF_BENCH_DIR (work folder, default /var/tmp/lf-pdf-bench),
# LF_BENCH_RUNS (runs over the corpus per library, the fastest counts; default 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
work=${LF_BENCH_DIR:-/var/tmp/lf-pdf-bench}
runs=${LF_BENCH_RUNS:-2}
engines="poppler mupdf qtpdf"

packages="texlive-latex-base-doc texlive-latex-recommended-doc libmupdf-dev libmujs-dev
  libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libharfbuzz-dev libfreetype-dev libjpeg-dev
  qt6-pdf-dev libpoppler-cpp-dev time python3"
sudo=""; [[ $(id -u) == 0 ]] || sudo=sudo
missing=$(for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done)
if [[ -n "$missing" ]]; then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Configured before the libraries were there: look for them again.
cmake "$build" >/dev/null
cmake --build "$build" --target lf_bench_pdf_text >/dev/null
tool="$build/bench/lf_bench_pdf_text"
export QT_QPA_PLATFORM=offscreen

mkdir -p "$work"
find /usr/share/doc/texlive-doc -name '*.pdf' -type f | sort >"$work/pdfs.txt"
count=$(wc -l <"$work/pdfs.txt")
mb=$(xargs -d '\n' du -cb <"$work/pdfs.txt" | tail -1 | awk '{ printf "%.1f", $1 / 1e6 }')
echo "corpus: $count PDF files, $mb MB (texlive-latex-base-doc, texlive-latex-recommended-doc and the rest of /usr/share/doc/texlive-doc)"
xargs -d '\n' cat <"$work/pdfs.txt" >/dev/null # warm the page cache

# --- the corpus: one process per library, the fastest of the runs ------------
printf '\n%-8s %6s %10s %9s %6s %8s %8s %8s\n' library files words distinct empty cpu_s wall_s peak_mb
for engine in $engines; do
  best=""
  for _ in $(seq "$runs"); do
    line=$("$tool" "$engine" --words "$work/words.$engine" <"$work/pdfs.txt")
    if [[ -z $best ]] || awk -v a="$(cut -f6 <<<"$line")" -v b="$(cut -f6 <<<"$best")" 'BEGIN { exit !(a < b) }'; then
      best=$line
    fi
  done
  echo "$best" >"$work/corpus.$engine"
  # shellcheck disable=SC2086
  printf '%-8s %6s %10s %9s %6s %8s %8s %8s\n' $best
done

# --- damaged and hostile files, each in a process of its own -----------------
damaged="$work/damaged"
rm -rf "$damaged"
python3 "$root/bench/indexer/damaged_pdfs.py" "$damaged" $(awk 'NR % 10 == 1' "$work/pdfs.txt")
echo
echo "damaged and hostile: $(ls "$damaged" | wc -l) files (every tenth PDF cut at 25, 50 and 90 %, 32 bytes overwritten, 64 KiB zeroed; six hand-made hostile files)"
printf '%-8s %8s %6s %10s %12s %8s\n' library crashes hangs words max_peak_mb cpu_s
for engine in $engines; do
  crashes=0 hangs=0 words=0 peak=0 cpu=0
  for file in "$damaged"/*.pdf; do
    status=0
    line=$(timeout -s KILL 60 /usr/bin/time -f '%M' -o "$work/time.out" "$tool" "$engine" "$file" 2>/dev/null) || status=$?
    if [[ $status == 137 ]]; then
      hangs=$((hangs + 1)); echo "  $engine hung on $(basename "$file")" >&2
    elif [[ $status != 0 ]]; then
      crashes=$((crashes + 1)); echo "  $engine crashed on $(basename "$file") (status $status)" >&2
    else
      words=$((words + $(cut -f3 <<<"$line")))
      cpu=$(awk -v a="$cpu" -v b="$(cut -f6 <<<"$line")" 'BEGIN { print a + b }')
      kb=$(tail -1 "$work/time.out")
      ((kb > peak)) && peak=$kb
    fi
  done
  echo "$crashes $hangs $words $peak $cpu" >"$work/damaged.$engine"
  printf '%-8s %8s %6s %10s %12.1f %8.2f\n' "$engine" $crashes $hangs $words "$(awk -v k=$peak 'BEGIN { print k / 1024 }')" "$cpu"
done

# --- ratios to poppler -----------------------------------------------------------
echo
echo "ratios to poppler (above 1: better than poppler: less time, less memory, more words)"
field() { cut -f"$2" "$work/corpus.$1"; }
for engine in $engines; do
  [[ $engine == poppler ]] && continue
  shared=$(comm -12 "$work/words.poppler" "$work/words.$engine" | wc -l)
  awk -v e="$engine" -v cpu="$(field "$engine" 6)" -v pcpu="$(field poppler 6)" \
      -v mem="$(field "$engine" 8)" -v pmem="$(field poppler 8)" \
      -v w="$(field "$engine" 3)" -v pw="$(field poppler 3)" \
      -v shared="$shared" -v pd="$(wc -l <"$work/words.poppler")" \
      -v dw="$(cut -d' ' -f3 "$work/damaged.$engine")" -v pdw="$(cut -d' ' -f3 "$work/damaged.poppler")" \
      -v dm="$(cut -d' ' -f4 "$work/damaged.$engine")" -v pdm="$(cut -d' ' -f4 "$work/damaged.poppler")" \
      'BEGIN {
         printf "  %-7s CPU time %.2f, peak memory %.2f, words %.3f, poppler'"'"'s distinct words found %.1f %%\n", e, pcpu / cpu, pmem / mem, w / pw, 100 * shared / pd
         printf "          damaged files: words %.2f, largest peak memory %.2f\n", dw / pdw, pdm / dm
       }'
done
echo "raw figures: $work (corpus.*, damaged.*, words.*)"
