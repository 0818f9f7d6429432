#!/usr/bin/env bash
# The whole game: all on four disc images at the game's exact sizes (ROOT: 1,900 members, 2,493
# pictures, some in packs and OOCH-compressed packs; TEX: 70 textures; BGM: 30 stereo ADX tracks of
# 2,110 s; VOICE: an AFS archive of 3,000 AHX lines), BMP and PNG, at several worker counts, against
# the limit measured in the same run: cat of the four images plus cp -r of the output folder.
#   bench/game_bench.sh [BUILD]   (default build/; RUNS best-of, default 3, or their median with
#                                  STAT=median; JOBS, the worker counts,
#                                  default "1 4 8 N" with N one per core; FORMATS, default "bmp png";
#                                  PNG_COMPRESSION, the PNG settings timed, default all the command
#                                  line offers)
# Every worker count's files are compared with one worker's. Peak RSS is the largest of the runs'.
# Needs about 2 GB in TMPDIR. Not part of CI: a run takes minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-3}
cores=$(nproc)
jobs_list=${JOBS:-1 4 8 $cores}
formats=${FORMATS:-bmp png}
convert=$build/bin/vessaryn-convert
maker=$build/bin/game_bench
for tool in "$convert" "$maker"; do
  [ -x "$tool" ] || { echo "missing $tool: build the native tree first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian's time package)" >&2; exit 1; }
if [ -z "${PNG_COMPRESSION+set}" ]; then
  PNG_COMPRESSION=default
  "$convert" pictures --help 2>&1 | grep -q -- '--png-compression' && PNG_COMPRESSION="fast default small"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/game-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
images=("$work/ROOT.CVM" "$work/TEX.CVM" "$work/BGM.CVM" "$work/VOICE.CVM")
echo "load before: $(uptime | sed 's/.*load average: //') on $cores cores"
"$maker" make "$work"

# run NAME COMMAND...: the best (or, with STAT=median, the median) wall seconds of $runs runs into
# $work/NAME (made anew for each run), and the largest peak RSS in KiB; prints "SECONDS KIB"
run() {
  local name=$1 times=() peak=0 t m
  shift
  for _ in $(seq "$runs"); do
    rm -rf "${work:?}/$name"
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    read -r t m <"$work/time"
    times+=("$t")
    [ "$m" -le "$peak" ] || peak=$m
  done
  if [ "${STAT:-best}" = median ]; then
    t=$(printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  else
    t=$(printf '%s\n' "${times[@]}" | sort -g | head -1)
  fi
  echo "$t $peak"
}

# The limit: reading the four images, then copying an output folder of the same files.
cat_s=$(run cat-unused cat "${images[@]}" | cut -d' ' -f1)
printf '%-6s %-8s %5s %9s %9s %9s  %s\n' format png jobs seconds ratio peak-MiB "files like one worker's"
for format in $formats; do
  settings=-
  [ "$format" = png ] && settings=$PNG_COMPRESSION
  for setting in $settings; do
    extra=()
    [ "$setting" = - ] || [ "$PNG_COMPRESSION" = default ] || extra=(--png-compression "$setting")
    one=""
    for n in $jobs_list; do
      out=$format-$setting-$n
      read -r s peak < <(run "$out" "$convert" all --quiet --no-gallery --jobs "$n" --format "$format" "${extra[@]}" \
        --output "$work/$out" "${images[@]}")
      # run removed the folder before each run; keep the last one's files for the comparison.
      [ -d "$work/$out" ] || { echo "no output in $work/$out" >&2; exit 1; }
      if [ -z "$one" ]; then
        one=$out
        cp_s=$(run "cp-$format" cp -r "$work/$out" "$work/cp-$format" | cut -d' ' -f1)
        rm -rf "${work:?}/cp-$format"
        limit=$(awk -v a="$cat_s" -v b="$cp_s" 'BEGIN{printf "%.3f", a + b}')
        printf '  limit for %s: cat of the images %.3f s + cp -r of the output (%s MiB) %.3f s = %.3f s\n' \
          "$format" "$cat_s" "$(du -sm "$work/$out" | cut -f1)" "$cp_s" "$limit"
        same="(the reference)"
      else
        same=yes
        diff -r "$work/$one" "$work/$out" >/dev/null || same="NO: the files differ!"
        rm -rf "${work:?}/$out"
      fi
      awk -v f="$format" -v c="$setting" -v n="$n" -v s="$s" -v l="$limit" -v m="$peak" -v same="$same" 'BEGIN {
        printf "%-6s %-8s %5s %9.3f %8.2fx %9.1f  %s\n", f, c, n, s, s / l, m / 1024, same }'
    done
    rm -rf "${work:?}/$one"
  done
done
echo "load after: $(uptime | sed 's/.*load average: //')"
