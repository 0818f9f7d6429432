#!/usr/bin/env bash
# Runs two builds of the command line over the same disc images, in every mode, with the option sets
# and worker counts the other comparisons use, and checks that both write the same folders (file names
# and bytes), the same standard output and standard error, and end with the same status. It holds a
# build against an older one kept as a reference, after a change that should change no output.
#   tests/compare_binaries.sh REFERENCE_BIN_DIR BIN_DIR [JOBS...]   (JOBS: worker counts; default 1 3 15)
# Both BIN_DIRs hold vessaryn-convert; the disc images are made by REFERENCE_BIN_DIR's make-disc and
# make-sound-stream (and ffmpeg, when it is at hand).
set -uo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 REFERENCE_BIN_DIR BIN_DIR [JOBS...]" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/tests/lib.sh"
reference=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
shift 2
worker_counts=("$@")
[ ${#worker_counts[@]} -gt 0 ] || worker_counts=(1 3 15)

work=$(mktemp -d "${TMPDIR:-/tmp}/vessaryn-binaries.XXXXXX")
trap 'rm -rf "$work"' EXIT
discs=$work/discs
mkdir -p "$discs/sample/SUB"

# --- The disc images.
disc=$reference/make-disc
stream=$reference/make-sound-stream
for sample in pictures:TEX sounds:BGM voice:VOICE; do
  "$disc" --sample "${sample%%:*}" "$discs/sample/${sample#*:}.CVM"
done
for sample in names:NAMES edge-pictures:EDGE gallery:GALLERY variants:VARIANTS; do
  "$disc" --sample "${sample%%:*}" "$discs/${sample#*:}.CVM"
done
printf 'not a disc image\n' >"$discs/sample/notes.txt"
cp "$discs/sample/TEX.CVM" "$discs/sample/SUB/DEEP.CVM"
"$stream" adx 1 22050 2 "$work/mono.adx"
"$stream" adx 2 44100 3 "$work/stereo.adx"
"$stream" adx 2 32000 1.5 "$work/short.adx"
"$stream" adx 1 48000 1 "$work/rate48.adx"
"$stream" ahx 22050 3 "$work/voice.ahx"
"$stream" ahx 24000 1 "$work/jingle.ahx"
printf '\x80\x00\x00\x06(c)CRIAHXE\x00' >"$work/small.ahx"
"$disc" --position 1 --member BGM/MONO.ADX="$work/mono.adx" --member BGM/STEREO.ADX="$work/stereo.adx" \
  --member BGM/SHORT.ADX="$work/short.adx" --member BGM/VOICE.AHX="$work/voice.ahx" \
  --member BGM/JINGLE.AHX="$work/jingle.ahx" --member BGM/RATE48.ADX="$work/rate48.adx" \
  --member BGM/SMALL.AHX="$work/small.ahx" "$discs/STREAMS.CVM"
"$disc" --position 3 --afs first.adx="$work/mono.adx" --afs second.ahx="$work/voice.ahx" "$discs/CUTNAME.CVM"
printf '\x35\x00\x00\x00' | dd of="$discs/CUTNAME.CVM" bs=1 seek=$((49152 + 8 + 8 * 2 + 4)) conv=notrunc status=none
python3 "$root/tests/cli/adx_loop_header.py" "$work/stereo.adx" "$work/loop4.adx" 4 1 5000 100000
python3 "$root/tests/cli/adx_loop_header.py" "$work/mono.adx" "$work/loop3.adx" 3 1 1000 30000
"$disc" --position 1 --member BGM/LOOP4.ADX="$work/loop4.adx" --member BGM/LOOP3.ADX="$work/loop3.adx" \
  --member BGM/VOICE.AHX="$work/voice.ahx" --member BGM/RATE48.ADX="$work/rate48.adx" "$discs/LOOPS.CVM"
"$stream" adx 2 44100 40 "$work/long.adx"
python3 "$root/tests/cli/adx_loop_header.py" "$work/long.adx" "$work/longloop.adx" 3 1 441000 1410000
"$disc" --position 1 --member BGM/LONG.ADX="$work/longloop.adx" "$discs/LONG.CVM"
"$disc" --picture-flood F1.PAK=1 --picture-flood F2.PAK=2 "$discs/FLOOD.CVM"
"$disc" --position 2 --no-signature "$discs/NOSIG.CVM"
if command -v ffmpeg >/dev/null; then
  ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*220*t)+0.2*sin(2*PI*1760*t)*sin(2*PI*0.5*t):s=24000:d=2" \
    -ac 1 -c:a mp2 -b:a 64k "$work/peer.mp2"
  "$stream" repack "$work/peer.mp2" "$work/peer.ahx"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=0.4*sin(2*PI*330*t)|0.3*sin(2*PI*220*t):s=32000:d=1" \
    -c:a adpcm_adx -f adx "$work/peer.adx"
  "$disc" --position 0 --member PEER.AHX="$work/peer.ahx" --member BGM/PEER.ADX="$work/peer.adx" "$discs/PEER.CVM"
fi

# --- The runs: a name, the arguments after the program (images relative to the discs folder, the
# output folder "out" relative to the run's own folder).
runs="all-sample|all -o out sample
all-sample-png|all --format png --folders -o out sample
all-sample-gallery|all --gallery -o out sample sample/SUB/DEEP.CVM
pictures-tex|pictures -o out sample/TEX.CVM
pictures-tex-quiet|pictures -q -o out sample/TEX.CVM
pictures-tex-png-black|pictures --format png --background 0,0,0 --gallery -o out sample/TEX.CVM
pictures-tex-green|pictures --background 10,200,30 --folders -o out sample/TEX.CVM
pictures-tex-fast|pictures --format png --png-compression fast -o out sample/TEX.CVM
pictures-tex-only|pictures --only 'DATA/S*' --only '*font*' -o out sample/TEX.CVM
pictures-tex-only-none|pictures --only 'NOTHING*' -o out sample/TEX.CVM
pictures-names|pictures --gallery -o out NAMES.CVM
pictures-names-png|pictures --format png --background 0,0,0 --gallery --folders -o out NAMES.CVM
pictures-edge|pictures --background 10,200,30 -o out EDGE.CVM
pictures-edge-small|pictures --format png --png-compression small -o out EDGE.CVM
pictures-variants|pictures --gallery --palettes all --mipmaps -o out VARIANTS.CVM
pictures-variants-png|pictures --format png --palettes all -o out VARIANTS.CVM
pictures-variants-mip|pictures --mipmaps --folders -o out VARIANTS.CVM
pictures-gallery|pictures --gallery --folders -o out GALLERY.CVM
pictures-flood|pictures -o out FLOOD.CVM
pictures-streams|pictures -o out STREAMS.CVM
sounds-bgm|sounds -o out sample/BGM.CVM
sounds-voice|sounds --gallery -o out sample/VOICE.CVM
sounds-streams|sounds --gallery -o out STREAMS.CVM
sounds-streams-flac|sounds --audio flac --gallery -o out STREAMS.CVM
sounds-streams-flac0|sounds --audio flac --flac-level 0 --folders -o out STREAMS.CVM
sounds-streams-flac8|sounds --audio flac --flac-level 8 -o out STREAMS.CVM
sounds-cutname|sounds -o out CUTNAME.CVM
sounds-loops|sounds --loops --gallery -o out LOOPS.CVM
sounds-loops-flac|sounds --audio flac --loop-count 1.5 --fade 2 --fade-delay 0.5 -o out LOOPS.CVM
sounds-loops-wav|sounds --loop-count 2 --fade 1 --loops -o out LOOPS.CVM
sounds-loops-end|sounds --loop-count 1 --play-to-end -o out LOOPS.CVM
sounds-loops-parts|sounds --audio flac --loop-parts --gallery -o out LOOPS.CVM
sounds-loops-parts-wav|sounds --loop-parts --loops -o out LOOPS.CVM
sounds-long|sounds --loops -o out LONG.CVM
sounds-long-flac|sounds --audio flac --loop-count 1 --fade 2 -o out LONG.CVM
sounds-peer|sounds --gallery -o out PEER.CVM
sounds-tex|sounds -o out sample/TEX.CVM
view-tex|view sample/TEX.CVM
view-edge|view EDGE.CVM
view-variants|view VARIANTS.CVM
view-flood|view FLOOD.CVM
list-sample|list sample/TEX.CVM sample/BGM.CVM sample/VOICE.CVM sample/notes.txt
list-json|list --json sample/TEX.CVM sample/BGM.CVM NAMES.CVM
list-edge|list EDGE.CVM
list-variants|list --palettes all --mipmaps VARIANTS.CVM
list-loops|list --loop-parts LOOPS.CVM
list-flood|list --json FLOOD.CVM
list-only|list --only 'BGM/*' STREAMS.CVM
raw-tex|raw -o out sample/TEX.CVM
raw-flood|raw -o out FLOOD.CVM
raw-cutname|raw -o out CUTNAME.CVM
error-nosig|pictures -o out NOSIG.CVM
error-missing|sounds -o out MISSING.CVM
error-notdisc|pictures -o out sample/notes.txt
error-empty|all -o out sample/SUB/../notes.txt"
[ -f "$discs/PEER.CVM" ] || runs=$(grep -v '^sounds-peer|' <<<"$runs")

# run_one BIN_DIR FOLDER ARGS...: one run in FOLDER, its outputs beside the written folder.
run_one() {
  local bin=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  ln -s "$discs"/* "$folder"/
  (cd "$folder" && "$bin/vessaryn-convert" "$@" >stdout 2>stderr; echo $? >status)
  find "$folder" -maxdepth 1 -type l -delete
}

compared=0
while IFS='|' read -r name arguments; do
  eval "words=($arguments)"
  for jobs in "${worker_counts[@]}"; do
    with_jobs=("${words[@]:0:1}" --jobs "$jobs" "${words[@]:1}")
    case=$name-j$jobs
    run_one "$reference" "$work/reference/$case" "${with_jobs[@]}"
    run_one "$build" "$work/build/$case" "${with_jobs[@]}"
    if diff -r "$work/reference/$case" "$work/build/$case" >"$work/diff" 2>&1; then
      compared=$((compared + 1))
    else
      fail "$case ($arguments --jobs $jobs): the builds differ"
      head -20 "$work/diff"
    fi
    [ -z "${KEEP:-}" ] || cp -r "$work/reference/$case" "$KEEP/"
    rm -rf "$work/reference/$case" "$work/build/$case"
  done
done <<<"$runs"
echo "$compared runs compared: folders, standard output, standard error and status"
finish "the build writes what the reference build writes"
