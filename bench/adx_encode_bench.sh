#!/usr/bin/env bash
# The ADX encoder against ffmpeg's (adpcm_adx) on the same samples: music-like, voice-like and noise
# inputs, mono and stereo, at 22,050 to 48,000 Hz. Each encoding is decoded by its own decoder (ours by
# ours, ffmpeg's by ffmpeg's) and held against the input as a signal-to-noise ratio in dB; the encoding
# time is the best of RUNS whole processes each (ours: adx_encode_bench encode, reading and writing
# files as ffmpeg does). Prints a Markdown table and the time over all inputs.
# Then one long stereo stream at 48,000 Hz (LONG_SECONDS, default 600), where start-up counts for
# nothing: its encoding time and peak memory, ours against ffmpeg's.
#   bench/adx_encode_bench.sh [BUILD_DIR]     (default build/; BENCH_SECONDS, default 20; RUNS, default 3;
#                                             LONG_SECONDS, default 600)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${BENCH_SECONDS:-20}
runs=${RUNS:-3}
bench="$build/bin/adx_encode_bench"
[ -x "$bench" ] || { echo "missing $bench: build the native tree first" >&2; exit 1; }
for tool in ffmpeg bc /usr/bin/time; do
  command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vessaryn-adx-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# Music: a swelling fundamental, a frequency-modulated partial and a high tone; the right channel
# another chord. Voice: a glottal-like series of harmonics over a gliding pitch, weighted like
# formants, in syllables of about a third of a second, with a little breath noise; the right channel
# a higher voice. Noise: white noise at a third of full scale, each channel its own.
music_left="0.4*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.7*t))+0.2*sin(2*PI*660*t+2*sin(2*PI*3*t))+0.05*sin(2*PI*3000*t)"
music_right="0.3*sin(2*PI*330*t)+0.2*sin(2*PI*990*t)*sin(2*PI*0.5*t)+0.05*sin(2*PI*4400*t)"
voice="(sin(@)+0.6*sin(2*@)+0.5*sin(3*@)+0.7*sin(4*@)+0.6*sin(5*@)+0.2*sin(6*@)+0.1*sin(8*@)+0.25*sin(12*@)"
voice+="+0.2*sin(13*@)+0.08*sin(20*@))*0.25*(0.5+0.5*sin(2*PI*3.1*t))*(0.5+0.5*sin(2*PI*3.1*t))+0.01*(2*random(0)-1)"
voice_left=${voice//@/(2*PI*120*t+60*sin(PI*t))}
voice_right=${voice//@/(2*PI*210*t+90*sin(1.3*PI*t))}

# make_input KIND RATE CHANNELS FILE
make_input() {
  local kind=$1 rate=$2 channels=$3 out=$4 left right
  if [ "$kind" = noise ]; then
    if [ "$channels" = 1 ]; then
      ff -f lavfi -i "anoisesrc=r=$rate:a=0.33:seed=1:d=$seconds" -f s16le "$out"
    else
      ff -f lavfi -i "anoisesrc=r=$rate:a=0.33:seed=1:d=$seconds[a];anoisesrc=r=$rate:a=0.33:seed=2:d=$seconds[b];[a][b]amerge=inputs=2[out0]" \
        -f s16le "$out"
    fi
    return
  fi
  if [ "$kind" = music ]; then left=$music_left right=$music_right; else left=$voice_left right=$voice_right; fi
  local expression=$left
  [ "$channels" = 1 ] || expression="$left|$right"
  ff -f lavfi -i "aevalsrc=$expression:s=$rate:d=$seconds" -f s16le "$out"
}

wall() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

best() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$(wall "$@")
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc -l)" = 1 ]; then best_time=$t; fi
  done
  echo "$best_time"
}

echo "ADX encoding, $seconds s per input, best of $runs runs; SNR through each encoder's own decoder"
echo
echo "| input | channels | rate (Hz) | ours (dB) | ffmpeg (dB) | ours - ffmpeg (dB) | time ours / ffmpeg |"
echo "|---|---|---|---|---|---|---|"
ours_total=0
ffmpeg_total=0
for kind in music voice noise; do
  for channels in 1 2; do
    for rate in 22050 32000 44100 48000; do
      in="$work/in.s16"
      make_input $kind $rate $channels "$in"
      ours_s=$(best "$bench" encode "$in" $rate $channels "$work/ours.adx")
      "$bench" decode "$work/ours.adx" "$work/ours.s16"
      ffmpeg_s=$(best ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 -f s16le -ar $rate -ac $channels \
        -i "$in" -c:a adpcm_adx -f adx "$work/ffmpeg.adx")
      # ffmpeg says its last, short packet is an input error; its samples are all written.
      ff -i "$work/ffmpeg.adx" -f s16le "$work/ffmpeg.s16" 2>/dev/null || true
      ours=$("$bench" snr "$in" "$work/ours.s16")
      theirs=$("$bench" snr "$in" "$work/ffmpeg.s16")
      printf '| %s | %s | %s | %.2f | %.2f | %+.2f | %.2f |\n' $kind $channels $rate "$ours" "$theirs" \
        "$(echo "$ours - $theirs" | bc -l)" "$(echo "$ours_s / $ffmpeg_s" | bc -l)"
      ours_total=$(echo "$ours_total + $ours_s" | bc -l)
      ffmpeg_total=$(echo "$ffmpeg_total + $ffmpeg_s" | bc -l)
    done
  done
done
echo
printf 'encoding time over all inputs: ours %.2f s, ffmpeg %.2f s (ratio ours/ffmpeg %.2f)\n' "$ours_total" \
  "$ffmpeg_total" "$(echo "$ours_total / $ffmpeg_total" | bc -l)"

long_seconds=${LONG_SECONDS:-600}
seconds=$long_seconds make_input music 48000 2 "$work/long.s16"
/usr/bin/time -f "%e %M" -o "$work/ours.time" "$bench" encode "$work/long.s16" 48000 2 "$work/ours.adx" >/dev/null
/usr/bin/time -f "%e %M" -o "$work/ffmpeg.time" ffmpeg -hide_banner -loglevel error -nostdin -y -threads 1 \
  -f s16le -ar 48000 -ac 2 -i "$work/long.s16" -c:a adpcm_adx -f adx "$work/ffmpeg.adx"
read -r ours_long ours_kb <"$work/ours.time"
read -r ffmpeg_long ffmpeg_kb <"$work/ffmpeg.time"
printf 'one %s-second stereo stream at 48,000 Hz (%s MB of frames): ours %.2f s, %.0f MB; ffmpeg %.2f s, %.0f MB (ratio ours/ffmpeg %.2f)\n' \
  "$long_seconds" "$(($(stat -c %s "$work/ours.adx") / 1000000))" "$ours_long" "$(echo "$ours_kb / 1024" | bc -l)" \
  "$ffmpeg_long" "$(echo "$ffmpeg_kb / 1024" | bc -l)" "$(echo "$ours_long / $ffmpeg_long" | bc -l)"
