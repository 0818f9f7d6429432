#!/usr/bin/env bash
# Rebuild against cp: an unedited rebuild of the game-sized 114 MB image (BGM: 30 stereo ADX tracks)
# from its raw folder, and one with a track edited, each against cp of the image in the same run;
# the median wall seconds of RUNS runs (default 5) and the ratio. The rebuild's new image is held
# against the image (cmp). Needs about 500 MB in TMPDIR.
#   bench/rebuild_bench.sh [BUILD]   (default build/)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${RUNS:-5}
convert=$build/bin/vessaryn-convert
maker=$build/bin/game_bench
work=$(mktemp -d "${TMPDIR:-/tmp}/rebuild-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$maker" make "$work" >/dev/null
rm -f "$work/ROOT.CVM" "$work/TEX.CVM" "$work/VOICE.CVM"
image=$work/BGM.CVM
"$convert" raw -q -o "$work/raw" "$image"

# median COMMAND...: the median wall seconds of $runs runs.
median() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}
"$convert" rebuild -q --force "$image" "$work/raw" -o "$work/new.cvm"
cmp -s "$image" "$work/new.cvm" || { echo "the unedited rebuild is not the image's bytes" >&2; exit 1; }
copy=$(median cp "$image" "$work/copy.cvm")
unedited=$(median "$convert" rebuild -q --force "$image" "$work/raw" -o "$work/new.cvm")
track=$(cd "$work/raw" && find . -name '*.ADX' | sort | head -1)
python3 -c 'import sys; p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[-100] ^= 1; open(p, "wb").write(b)' "$work/raw/$track"
edited=$(median "$convert" rebuild -q --force "$image" "$work/raw" -o "$work/new.cvm")
printf 'cp of the 114 MB image:      %.3f s\n' "$copy"
printf 'unedited rebuild:            %.3f s (%.2f x cp)\n' "$unedited" "$(echo "$unedited / $copy" | bc -l)"
printf 'rebuild, one track edited:   %.3f s (%.2f x cp)\n' "$edited" "$(echo "$edited / $copy" | bc -l)"
