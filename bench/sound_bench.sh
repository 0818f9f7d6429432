#!/usr/bin/env bash
# Decoding speed of ADX and AHX against ffmpeg and mpg123 on the same streams, as instruction counts
# (valgrind --tool=callgrind, reproducible on a busy machine) and as wall-clock samples per second,
# and the sounds job of the command line on three discs of such streams, against cp of its WAV files;
# the sounds job with --audio flac on the music disc against the WAV job and against the flac tool
# (flac -5, or -L for --flac-level L) encoding the WAV job's files on as many processes, and the FLAC
# bytes against the WAV bytes; the peak resident memory of the sounds job on one worker for one long
# stereo ADX stream, WAV and FLAC.
#   bench/sound_bench.sh [BUILD_DIR]      (default build/; BENCH_MINUTES, default 10; RUNS best-of,
#                                          default 5; JOBS, the worker counts of the sounds job, default 1;
#                                          ONLY=jobs: the sounds job alone, no decoder counts or timings;
#                                          FLAC_LEVELS, the --flac-level values timed, default 5;
#                                          RSS_MINUTES, the stream whose peak memory is taken, default 30)
# Streams: ADX stereo at 44,100 Hz encoded by ffmpeg; AHX re-packed from a Layer II single-channel
# stream at 22,050 Hz encoded by ffmpeg, which ffmpeg's mp2float and mpg123 decode from the original.
# AHX is counted on each windowing path the processor can run. Per-sample counts are taken between a
# long and a 10-second stream, so start-up costs cancel.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
minutes=${BENCH_MINUTES:-10}
runs=${RUNS:-5}
jobs_list=${JOBS:-1}
levels=${FLAC_LEVELS:-5}
only=${ONLY:-}
bench="$build/bin/sound_bench"
stream="$build/bin/make-sound-stream"
convert="$build/bin/vessaryn-convert"
disc="$build/bin/make-disc"
for tool in "$bench" "$stream" "$convert" "$disc"; do
  [ -x "$tool" ] || { echo "missing $tool: build the native tree first" >&2; exit 1; }
done
for tool in ffmpeg mpg123 valgrind bc flac /usr/bin/time; do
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

# best SECONDS of $runs runs; the command prints its own seconds as field FIELD, or 0 to time it
best() {
  local field=$1 best_time="" t
  shift
  for _ in $(seq "$runs"); do
    if [ "$field" = 0 ]; then t=$(wall "$@"); else t=$("$@" | cut -d' ' -f"$field"); fi
    if [ -z "$best_time" ] || [ "$(echo "$t < $best_time" | bc -l)" = 1 ]; then best_time=$t; fi
  done
  echo "$best_time"
}

# NAME OURS_PER_SAMPLE then PEER PEER_PER_SAMPLE pairs
counts() {
  local name=$1 ours=$2 line
  shift 2
  line="$name: $ours instructions per sample"
  while [ $# -ge 2 ]; do
    line+=$(printf '; %s %s (ratio ours/%s %.2f)' "$1" "$2" "$1" "$(echo "$ours / $2" | bc -l)")
    shift 2
  done
  echo "$line"
}

# NAME SAMPLES then PEER SECONDS pairs, the first pair ours
speeds() {
  local name=$1 samples=$2 line="" ours=""
  shift 2
  while [ $# -ge 2 ]; do
    [ -n "$ours" ] || ours=$2
    line+=$(printf '%s%s %.1f M samples/s' "${line:+; }" "$1" "$(echo "$samples / $2 / 1000000" | bc -l)")
    [ "$2" = "$ours" ] || line+=$(printf ' (ours %.2fx as fast)' "$(echo "$2 / $ours" | bc -l)")
    shift 2
  done
  echo "$name, best of $runs (wall clock; ours the decoding in memory, the peers whole processes): $line"
}

if [ "$only" != jobs ]; then
adx_long=$(samples_of adx "$work/long.adx")
adx_short=$(samples_of adx "$work/short.adx")
ahx_long=$(samples_of ahx "$work/long.ahx")
ahx_short=$(samples_of ahx "$work/short.ahx")
paths=baseline
"$bench" ahx "$work/short.ahx" avx2 >/dev/null 2>&1 && paths="baseline avx2"

echo "counting instructions..."
adx_ours=$(per_sample adx "$adx_long" "$adx_short" "$bench" adx "$work/@LEN@.adx")
adx_ffmpeg=$(per_sample adx "$adx_long" "$adx_short" ffmpeg -hide_banner -nostdin -threads 1 -i "$work/@LEN@.adx" \
  -f s16le -y /dev/null)
declare -A ahx_ours
for path in $paths; do
  ahx_ours[$path]=$(per_sample ahx "$ahx_long" "$ahx_short" "$bench" ahx "$work/@LEN@.ahx" "$path")
done
ahx_ffmpeg=$(per_sample ahx "$ahx_long" "$ahx_short" ffmpeg -hide_banner -nostdin -threads 1 -c:a mp2float \
  -i "$work/@LEN@.mp2" -f s16le -y /dev/null)
# mpg123 with the decoder it picks for this processor, and with its plain x86-64 one.
ahx_mpg123=$(per_sample ahx "$ahx_long" "$ahx_short" mpg123 -q -t "$work/@LEN@.mp2")
ahx_mpg123_sse=$(per_sample ahx "$ahx_long" "$ahx_short" mpg123 -q -t --cpu x86-64 "$work/@LEN@.mp2")

echo "timing..."
adx_ours_s=$(best 3 "$bench" adx "$work/long.adx")
adx_ffmpeg_s=$(best 0 ffmpeg -hide_banner -nostdin -threads 1 -i "$work/long.adx" -f s16le -y /dev/null)
declare -A ahx_ours_s
for path in $paths; do
  ahx_ours_s[$path]=$(best 3 "$bench" ahx "$work/long.ahx" "$path")
done
ahx_ffmpeg_s=$(best 0 ffmpeg -hide_banner -nostdin -threads 1 -c:a mp2float -i "$work/long.mp2" -f s16le -y /dev/null)
ahx_mpg123_s=$(best 0 mpg123 -q -t "$work/long.mp2")
fi

# The sounds job, converted by the command line, on three discs: the long streams with ten copies of
# the short ones (one long stream bounds what more workers can do), a music disc like the game's of
# 24 stereo ADX tracks of 20 to 50 seconds, and a voice disc of 400 short AHX entries in its AFS
# archive. A worker count other than 1 is timed once the command line takes --jobs.
members=(--member BGM/LONG.ADX="$work/long.adx" --member BGM/LONG.AHX="$work/long.ahx")
for n in $(seq 10); do
  members+=(--member "VOICE/S$n.ADX=$work/short.adx" --member "VOICE/S$n.AHX=$work/short.ahx")
done
"$disc" --position 0 "${members[@]}" "$work/MIXED.CVM" >/dev/null
tracks=()
for n in $(seq 24); do
  seconds=$((20 + (n * 7) % 31))
  ff -f lavfi -i "aevalsrc=$music|0.3*sin(2*PI*$((200 + n * 10))*t):s=44100:d=$seconds" -c:a adpcm_adx -f adx \
    "$work/track$n.adx"
  tracks+=(--member "BGM/TRACK$n.ADX=$work/track$n.adx")
done
"$disc" --position 0 "${tracks[@]}" "$work/MUSIC.CVM" >/dev/null
ff -f lavfi -i "aevalsrc=$music:s=22050:d=3" -ac 1 -c:a mp2 -b:a 64k "$work/voice.mp2"
"$stream" repack "$work/voice.mp2" "$work/voice.ahx"
voices=()
for n in $(seq 400); do voices+=(--afs "V$n.AHX=$work/voice.ahx"); done
"$disc" --position 3 "${voices[@]}" "$work/VOICE.CVM" >/dev/null
has_jobs=no
"$convert" sounds --help 2>&1 | grep -q -- '--jobs' && has_jobs=yes
job_discs="MIXED MUSIC VOICE"
declare -A job_s cp_s
for d in $job_discs; do
  for n in $jobs_list; do
    if [ "$n" = 1 ] && [ "$has_jobs" = no ]; then
      job_s[$d-$n]=$(best 0 "$convert" sounds --quiet --output "$work/job-$d-$n" "$work/$d.CVM")
    elif [ "$has_jobs" = yes ]; then
      job_s[$d-$n]=$(best 0 "$convert" sounds --quiet --jobs "$n" --output "$work/job-$d-$n" "$work/$d.CVM")
    fi
  done
  # The peer: writing the same WAV bytes (cp of one worker's files, into a folder of them as the job's
  # runs after the first), which more workers cannot beat.
  first=$(echo $jobs_list | cut -d' ' -f1)
  mkdir -p "$work/cp-$d"
  cp_s[$d]=$(best 0 cp -r "$work/job-$d-$first/." "$work/cp-$d/")
done

# FLAC: our job against the WAV job and against flac -L on as many processes as the job has workers,
# each encoding one of the WAV job's files at a time.
declare -A flac_s peer_s
for level in $levels; do
  level_option=()
  [ "$level" = 5 ] || level_option=(--flac-level "$level")
  for n in $jobs_list; do
    if [ "$has_jobs" = yes ]; then
      flac_s[$level-$n]=$(best 0 "$convert" sounds --quiet --audio flac "${level_option[@]}" --jobs "$n" \
        --output "$work/flac-$level-$n" "$work/MUSIC.CVM")
    else
      flac_s[$level-$n]=$(best 0 "$convert" sounds --quiet --audio flac --output "$work/flac-$level-$n" "$work/MUSIC.CVM")
    fi
    mkdir -p "$work/peer-$level-$n"
    peer_s[$level-$n]=$(best 0 bash -c 'cd "$1" && printf "%s\0" *.WAV | xargs -0 -P "$2" -n 1 flac "-$4" -s -f --output-prefix="$3/"' \
      _ "$work/job-MUSIC-$first" "$n" "$work/peer-$level-$n" "$level")
  done
done

# Peak memory of one long stream, which the job reads and decodes in pieces: flat in its length.
rss_minutes=${RSS_MINUTES:-30}
ff -f lavfi -i "aevalsrc=$music|0.3*sin(2*PI*330*t):s=44100:d=$((rss_minutes * 60))" -c:a adpcm_adx -f adx \
  "$work/rss.adx"
"$disc" --position 0 --member BGM/RSS.ADX="$work/rss.adx" "$work/RSS.CVM" >/dev/null
declare -A rss_kb
for format in wav flac; do
  /usr/bin/time -f %M -o "$work/rss-$format" "$convert" sounds --quiet --jobs 1 --audio $format \
    --output "$work/rss-out-$format" "$work/RSS.CVM" >/dev/null
  rss_kb[$format]=$(cat "$work/rss-$format")
  rm -rf "$work/rss-out-$format"
done

echo
if [ "$only" != jobs ]; then
counts "ADX stereo 44,100 Hz" "$adx_ours" ffmpeg "$adx_ffmpeg"
speeds "ADX stereo 44,100 Hz" "$adx_long" ours "$adx_ours_s" ffmpeg "$adx_ffmpeg_s"
for path in $paths; do
  counts "AHX 22,050 Hz, $path windowing" "${ahx_ours[$path]}" ffmpeg-mp2float "$ahx_ffmpeg" mpg123 "$ahx_mpg123" \
    mpg123-x86-64 "$ahx_mpg123_sse"
  speeds "AHX 22,050 Hz, $path windowing" "$ahx_long" ours "${ahx_ours_s[$path]}" ffmpeg-mp2float "$ahx_ffmpeg_s" \
    mpg123 "$ahx_mpg123_s"
done
fi
for d in $job_discs; do
  printf 'cp of the %s disc'"'"'s WAV files (%s MiB) into a folder of them: %.3f s\n' "$d" \
    "$(du -sm "$work/cp-$d" | cut -f1)" "${cp_s[$d]}"
  for n in $jobs_list; do
    if [ -n "${job_s[$d-$n]:-}" ]; then
      printf 'sounds job, %s disc, --jobs %s: %.3f s' "$d" "$n" "${job_s[$d-$n]}"
      [ -z "${job_s[$d-1]:-}" ] || [ "$n" = 1 ] ||
        printf ' (%.2fx the speed of --jobs 1)' "$(echo "${job_s[$d-1]} / ${job_s[$d-$n]}" | bc -l)"
      printf '; ratio to cp of the same WAV files: %.2f\n' "$(echo "${job_s[$d-$n]} / ${cp_s[$d]}" | bc -l)"
      [ "$n" = 1 ] || [ -z "${job_s[$d-1]:-}" ] || diff -r "$work/job-$d-1" "$work/job-$d-$n" >/dev/null ||
        echo "  the files differ from one worker's!"
    else
      echo "sounds job, $d disc, --jobs $n: not measured (this command line has no --jobs)"
    fi
  done
done
printf 'peak resident memory, sounds --jobs 1, one %s-minute stereo ADX stream of %s MiB: WAV %.1f MiB, FLAC %.1f MiB\n' \
  "$rss_minutes" "$(du -m "$work/rss.adx" | cut -f1)" "$(echo "${rss_kb[wav]} / 1024" | bc -l)" \
  "$(echo "${rss_kb[flac]} / 1024" | bc -l)"
wav_bytes=$(cat "$work/job-MUSIC-$first"/*.WAV | wc -c)
for level in $levels; do
  for n in $jobs_list; do
    flac_bytes=$(cat "$work/flac-$level-$n"/*.FLAC | wc -c)
    peer_bytes=$(cat "$work/peer-$level-$n"/*.flac | wc -c)
    printf 'FLAC sounds job at level %s, MUSIC disc, --jobs %s: %.3f s; ratio to the WAV job: %.2f; to flac -%s on %s processes (%.3f s): %.2f\n' \
      "$level" "$n" "${flac_s[$level-$n]}" "$(echo "${flac_s[$level-$n]} / ${job_s[MUSIC-$n]:-${job_s[MUSIC-$first]}}" | bc -l)" \
      "$level" "$n" "${peer_s[$level-$n]}" "$(echo "${flac_s[$level-$n]} / ${peer_s[$level-$n]}" | bc -l)"
    printf '  FLAC bytes %s, %.1f%% of the WAV bytes %s (flac -%s: %s, %.1f%%)\n' "$flac_bytes" \
      "$(echo "100 * $flac_bytes / $wav_bytes" | bc -l)" "$wav_bytes" "$level" "$peer_bytes" \
      "$(echo "100 * $peer_bytes / $wav_bytes" | bc -l)"
  done
done
