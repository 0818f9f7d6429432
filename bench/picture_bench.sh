#!/usr/bin/env bash
# The picture benchmark: pictures per second to BMP and PNG, and how close the converter comes to
# its limits: libpng writing the same PNG images from memory, the job reading the image without
# converting, and writing the same BMP bytes (from memory, and with cp); and the start-up of view
# on a disc of one small picture.
#   bench/picture_bench.sh [BUILD]   (default build; RUNS best-of, default 3; JOBS, the worker counts
#                                     of the command line's BMP and PNG jobs, default 1)
# The jobs of the ratios run in this process as the command line runs them (one worker, no preview);
# other worker counts are timed through the command line (--jobs N), their files compared with one
# worker's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
bench=$build/bin/picture_bench
runs=${RUNS:-3}
jobs_list=${JOBS:-1}
convert=$build/bin/vessaryn-convert
[ -x "$bench" ] || { echo "build $bench first (cmake --build $build --target picture_bench)"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/picture-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

read -r pictures members bytes < <("$bench" make "$work/ROOT.CVM")
echo "disc image: $pictures pictures in $members members, $((bytes / 1048576)) MiB of member data"

# best SECONDS of $runs runs of: picture_bench ARGS...
best() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$("$bench" "$@" | awk '{print $1}')
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN{exit !(a<b)}'; then best_time=$t; fi
  done
  echo "$best_time"
}

# best SECONDS of $runs runs of a whole command
best_wall() {
  local best_time="" t start
  for _ in $(seq "$runs"); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN{printf "%.6f", b - a}')
    if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN{exit !(a<b)}'; then best_time=$t; fi
  done
  echo "$best_time"
}

read_s=$(best job "$work/ROOT.CVM" read "$work/read")
bmp_s=$(best job "$work/ROOT.CVM" bmp "$work/bmp")
png_s=$(best job "$work/ROOT.CVM" png "$work/png")
libpng_s=$(best libpng "$work/png" "$work/libpng")
copy_s=$(best copy "$work/bmp" "$work/copy")
cp_s=$(best_wall cp -r "$work/bmp" "$work/cp")
"$bench" tiny "$work/TINY.CVM"
view_s=$(RUNS=20 runs=20 best_wall "$convert" view --quiet "$work/TINY.CVM")
has_jobs=no
"$convert" pictures --help 2>&1 | grep -q -- '--jobs' && has_jobs=yes
written=$(find "$work/png" -name '*.PNG' | wc -l)
same=yes
for f in "$work/png"/*.PNG; do
  cmp -s "$f" "$work/libpng/$(basename "$f")" || { same=no; break; }
done

awk -v n="$pictures" -v r="$read_s" -v b="$bmp_s" -v p="$png_s" -v l="$libpng_s" -v w="$written" -v same="$same" \
  -v c="$copy_s" -v cp="$cp_s" -v v="$view_s" 'BEGIN {
  printf "reading the image (the job, nothing converted): %8.3f s\n", r
  printf "BMP job:                     %8.3f s  %8.1f pictures/s\n", b, n / b
  printf "PNG job:                     %8.3f s  %8.1f pictures/s\n", p, n / p
  printf "libpng alone, same %d PNGs:  %8.3f s  %8.1f pictures/s  (same bytes: %s)\n", w, l, w / l, same
  printf "ratio PNG job / libpng alone: %.3f  (the converter adds %.1f %%)\n", p / l, 100 * (p / l - 1)
  printf "writing the same BMP bytes from memory:         %8.3f s\n", c
  printf "ratio BMP job / reading:      %.3f\n", b / r
  printf "ratio BMP job / (reading + writing the bytes): %.3f\n", b / (r + c)
  printf "cp of the same BMP files:                       %8.3f s\n", cp
  printf "ratio BMP job / (reading + cp of the files):    %.3f\n", b / (r + cp)
  printf "start-up of view on a disc of one small picture, best of 20: %.1f ms\n", 1000 * v
}'

# The jobs with more workers, against one worker, through the command line.
for n in $jobs_list; do
  [ "$n" != 1 ] || continue
  if [ "$has_jobs" = no ]; then
    echo "--jobs $n: not measured (this command line has no --jobs)"
    continue
  fi
  for format in bmp png; do
    s=$(best_wall "$convert" pictures --quiet --jobs "$n" --format "$format" --output "$work/$format-$n" \
      "$work/ROOT.CVM")
    one=$([ "$format" = bmp ] && echo "$bmp_s" || echo "$png_s")
    peer=$([ "$format" = bmp ] && echo "$read_s + $copy_s" || echo "$libpng_s")
    awk -v f="$format" -v n="$n" -v s="$s" -v one="$one" -v peer="$(echo "$peer" | bc -l)" 'BEGIN {
      printf "%s job, --jobs %s: %8.3f s  (%.2fx the speed of one worker; ratio to %s: %.3f)\n", toupper(f), n, s,
        one / s, f == "bmp" ? "reading + writing the same bytes" : "libpng alone on one core", s / peer }'
    diff -r "$work/$format" "$work/$format-$n" >/dev/null || echo "  the files differ from one worker's!"
  done
done
