#!/usr/bin/env bash
# The OOCH encoder on the game-like ROOT image of the whole-game benchmark: its 190 OOCH members are
# taken out with `raw` (each member and its .unpacked pack), each pack is compressed again into its
# member's bytes and decompressed back, and the sizes are held against the members' own. gzip -9 on
# the same packs, in the same run, is the peer for time (and, for a sense of it, for size).
#   bench/ooch_bench.sh [BUILD]   (default build/); EACH=1 prints every member
# Needs about 300 MB in TMPDIR. Not part of CI: a run takes a few minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
convert=$build/bin/vessaryn-convert
maker=$build/bin/game_bench
bench=$build/bin/ooch_bench
for tool in "$convert" "$maker" "$bench"; do
  [ -x "$tool" ] || { echo "missing $tool: build the native tree first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ooch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "load before: $(uptime | sed 's/.*load average: //') on $(nproc) cores"
"$maker" make "$work" >/dev/null
rm -f "$work/TEX.CVM" "$work/BGM.CVM" "$work/VOICE.CVM"
"$convert" raw --quiet --only '*.PKZ' --output "$work/raw" "$work/ROOT.CVM"

"$bench" "$work/raw" ${EACH:+--each}

# The peer: gzip -9 of each pack on its own, one process after another, as the encoder ran.
mapfile -t packs < <(find "$work/raw" -name '*.unpacked' | sort)
start=$(date +%s.%N)
gzip_bytes=0
for pack in "${packs[@]}"; do
  gzip_bytes=$((gzip_bytes + $(gzip -9 -c "$pack" | wc -c)))
done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v b="$gzip_bytes" 'BEGIN{printf "gzip -9 (the peer): %.3f s, %d bytes\n", e - s, b}'
echo "load after: $(uptime | sed 's/.*load average: //')"
