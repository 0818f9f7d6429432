#!/usr/bin/env bash
# The sounds job with --audio ogg against oggenc (vorbis-tools) encoding the WAV job's files at the
# same quality on as many processes: wall-clock time (best of RUNS) and bytes, as ratios; and, for each
# quality, the Ogg files' bit rate and their signal-to-noise ratio against the WAV files (decoded by
# oggdec), the measure the default quality is chosen by.
#   bench/ogg_bench.sh [BUILD_DIR]   (default build/; TRACKS, default 8; SECONDS_EACH a track, default 30;
#                                     JOBS, default 4; RUNS, default 3; QUALITIES, default "0 3 4 5 6 8 10")
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
tracks=${TRACKS:-8} seconds=${SECONDS_EACH:-30} jobs=${JOBS:-4} runs=${RUNS:-3}
qualities=${QUALITIES:-0 3 4 5 6 8 10}
convert="$build/bin/vessaryn-convert"
for tool in "$convert" "$build/bin/make-disc" ffmpeg oggenc oggdec python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vessaryn-ogg-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
music="0.4*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.2*sin(2*PI*660*t+2*sin(2*PI*3*t))+0.05*sin(2*PI*3000*t)"
members=()
for n in $(seq 1 "$tracks"); do
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc=$music|0.3*sin(2*PI*$((200 + n * 10))*t)+0.02*(2*random(0)-1):s=44100:d=$seconds" \
    -c:a adpcm_adx -f adx "$work/track$n.adx"
  members+=(--member "TRACK$n.ADX=$work/track$n.adx")
done
"$build/bin/make-disc" --position 0 "${members[@]}" "$work/MUSIC.CVM"
"$convert" sounds -q -o "$work/wav" "$work/MUSIC.CVM"

best() {  # best wall-clock seconds of RUNS runs of the command
  local best="" t
  for _ in $(seq 1 "$runs"); do
    /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1
    t=$(tail -n 1 "$work/time")
    best=$(python3 -c "import sys; a=sys.argv[1]; b=float(sys.argv[2]); print(b if a == '' else min(float(a), b))" "$best" "$t")
  done
  echo "$best"
}
echo "$tracks stereo tracks of $seconds s at 44,100 Hz, $jobs workers / processes, best of $runs"
printf '%-8s %10s %10s %8s %10s %10s %8s %9s\n' quality ours_s oggenc_s time× ours_kB oggenc_kB size× SNR_dB
for q in $qualities; do
  rm -rf "$work/ours" "$work/peer"
  mkdir -p "$work/peer"
  ours=$(best "$convert" sounds -q --audio ogg --ogg-quality "$q" -j "$jobs" -o "$work/ours" "$work/MUSIC.CVM")
  peer=$(best bash -c "ls '$work'/wav/*.WAV | xargs -P $jobs -I{} sh -c 'oggenc -Q -q $q -o \"$work/peer/\$(basename {} .WAV).ogg\" {}'")
  ours_bytes=$(cat "$work"/ours/*.OGG | wc -c)
  peer_bytes=$(cat "$work"/peer/*.ogg | wc -c)
  for f in "$work"/ours/*.OGG; do oggdec -Q -R -o "${f%.OGG}.raw" "$f"; done
  snr=$(python3 - "$work" <<'PY'
import array, glob, math, os, sys, wave
work = sys.argv[1]
signal = noise = 0
for raw in sorted(glob.glob(work + "/ours/*.raw")):
    with wave.open(work + "/wav/" + os.path.basename(raw)[:-4] + ".WAV") as w:
        ref = array.array("h", w.readframes(w.getnframes()))
    got = array.array("h", open(raw, "rb").read())
    assert len(got) == len(ref), raw
    signal += sum(x * x for x in ref)
    noise += sum((x - y) ** 2 for x, y in zip(ref, got))
print("%.1f" % (10 * math.log10(signal / noise)))
PY
)
  printf '%-8s %10s %10s %8.2f %10d %10d %8.3f %9s\n' "$q" "$ours" "$peer" "$(echo "$ours / $peer" | bc -l)" \
    $((ours_bytes / 1000)) $((peer_bytes / 1000)) "$(echo "$ours_bytes / $peer_bytes" | bc -l)" "$snr"
done
