#!/usr/bin/env bash
# Decoding speed of ADX and AHX against ffmpeg on the same streams, as instruction counts
# (valgrind --tool=callgrind, reproducible on a busy machine) and as wall-clock samples per second.
#   bench/sound_bench.sh [BUILD_DIR]      (default build/; BENCH_MINUTES, default 10)
# Streams: ADX stereo at 44,100 Hz encoded by ffmpeg; AHX re-packed from a Layer II single-channel
# stream at 22,050 Hz encoded by ffmpeg, which ffmpeg's mp2float decodes from the original.
# Per-sample counts are taken between a long and a 10-second stream, so start-up costs cancel.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
minutes=${BENCH_MINUTES:-10}
bench="$build/bin/sound_bench"
stream="$build/bin/make-sound-stream"
for tool in "$bench" "$stream"; do
  [ -x "$tool" ] || { echo "missing $tool: build the native tree first" >&2; exit 1; }
done
for tool in ffmpeg valgrind; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vessaryn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
music="0.4*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.2*sin(2*PI*660*t+2*sin(2*PI*3*t))+0.05*sin(2*PI*3000*t)"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

echo "making streams ($minutes minutes)..."
for length in long short; do
  seconds=$([ $length = long ] && echo $((minutes * 60)) || echo 10)
  ff -f lavfi -i "aevalsrc=$music|0.3*sin(2*PI*330*t)+0.2*sin(2*PI*990*t):s=44100:d=$seconds" \
    -c:a adpcm_adx -f adx "$work/$length.adx"
  ff -f lavfi -i "aevalsrc=$music:s=22050:d=$seconds" -ac 1 -c:a mp2 -b:a 64k "$work/$length.mp2"
  "$stream" repack "$work/$length.mp2" "$work/$length.ahx"
done

# Instructions of one command, as callgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null \
    | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
samples_of() { "$bench" "$1" "$2" | cut -d' ' -f1; }

# per_sample NAME SAMPLES_LONG SAMPLES_SHORT COMMAND... (with @LEN@ for long or short)
per_sample() {
  local long_count short_count
  local args_long=() args_short=()
  for a in "${@:4}"; do args_long+=("${a//@LEN@/long}"); args_short+=("${a//@LEN@/short}"); done
  long_count=$(instructions "${args_long[@]}")
  short_count=$(instructions "${args_short[@]}")
  echo "scale=2; ($long_count - $short_count) / ($2 - $3)" | bc
}

wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

report() {  # NAME OURS_PER_SAMPLE PEER_PER_SAMPLE SAMPLES OURS_SECONDS PEER_SECONDS PEER
  printf '%s: %s instructions per sample; %s %s; ratio %s/ours %.2f\n' "$1" "$2" "$7" "$3" "$7" \
    "$(echo "$3 / $2" | bc -l)"
  printf '%s: %.1f M samples/s; %s %.1f M samples/s (wall clock, noisy)\n' "$1" \
    "$(echo "$4 / $5 / 1000000" | bc -l)" "$7" "$(echo "$4 / $6 / 1000000" | bc -l)"
}

adx_long=$(samples_of adx "$work/long.adx")
adx_short=$(samples_of adx "$work/short.adx")
ahx_long=$(samples_of ahx "$work/long.ahx")
ahx_short=$(samples_of ahx "$work/short.ahx")

echo "counting instructions..."
adx_ours=$(per_sample adx "$adx_long" "$adx_short" "$bench" adx "$work/@LEN@.adx")
adx_peer=$(per_sample adx "$adx_long" "$adx_short" ffmpeg -hide_banner -nostdin -threads 1 -i "$work/@LEN@.adx" \
  -f s16le -y /dev/null)
ahx_ours=$(per_sample ahx "$ahx_long" "$ahx_short" "$bench" ahx "$work/@LEN@.ahx")
ahx_peer=$(per_sample ahx "$ahx_long" "$ahx_short" ffmpeg -hide_banner -nostdin -threads 1 -c:a mp2float \
  -i "$work/@LEN@.mp2" -f s16le -y /dev/null)

adx_ours_s=$("$bench" adx "$work/long.adx" | cut -d' ' -f3)
adx_peer_s=$(wall ffmpeg -hide_banner -nostdin -threads 1 -i "$work/long.adx" -f s16le -y /dev/null)
ahx_ours_s=$("$bench" ahx "$work/long.ahx" | cut -d' ' -f3)
ahx_peer_s=$(wall ffmpeg -hide_banner -nostdin -threads 1 -c:a mp2float -i "$work/long.mp2" -f s16le -y /dev/null)

echo
report "ADX stereo 44,100 Hz" "$adx_ours" "$adx_peer" "$adx_long" "$adx_ours_s" "$adx_peer_s" ffmpeg
report "AHX 22,050 Hz" "$ahx_ours" "$ahx_peer" "$ahx_long" "$ahx_ours_s" "$ahx_peer_s" "ffmpeg-mp2float"
