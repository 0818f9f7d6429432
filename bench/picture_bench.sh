#!/usr/bin/env bash
# The picture benchmark: pictures per second to BMP and PNG, and how close the converter comes to
# its limits: libpng writing the same PNG images from memory, the job reading the image without
# converting, and writing the same BMP bytes from memory.
#   bench/picture_bench.sh [BUILD]   (default build; RUNS best-of, default 3)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
bench=$build/bin/picture_bench
runs=${RUNS:-3}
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

read_s=$(best job "$work/ROOT.CVM" read "$work/read")
bmp_s=$(best job "$work/ROOT.CVM" bmp "$work/bmp")
png_s=$(best job "$work/ROOT.CVM" png "$work/png")
libpng_s=$(best libpng "$work/png" "$work/libpng")
copy_s=$(best copy "$work/bmp" "$work/copy")
written=$(find "$work/png" -name '*.PNG' | wc -l)
same=yes
for f in "$work/png"/*.PNG; do
  cmp -s "$f" "$work/libpng/$(basename "$f")" || { same=no; break; }
done

awk -v n="$pictures" -v r="$read_s" -v b="$bmp_s" -v p="$png_s" -v l="$libpng_s" -v w="$written" -v same="$same" -v c="$copy_s" 'BEGIN {
  printf "reading the image (the job, nothing converted): %8.3f s\n", r
  printf "BMP job:                     %8.3f s  %8.1f pictures/s\n", b, n / b
  printf "PNG job:                     %8.3f s  %8.1f pictures/s\n", p, n / p
  printf "libpng alone, same %d PNGs:  %8.3f s  %8.1f pictures/s  (same bytes: %s)\n", w, l, w / l, same
  printf "ratio PNG job / libpng alone: %.3f  (the converter adds %.1f %%)\n", p / l, 100 * (p / l - 1)
  printf "writing the same BMP bytes from memory:         %8.3f s\n", c
  printf "ratio BMP job / reading:      %.3f\n", b / r
  printf "ratio BMP job / (reading + writing the bytes): %.3f\n", b / (r + c)
}'
