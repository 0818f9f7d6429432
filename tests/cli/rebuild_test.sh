#!/usr/bin/env bash
# The manifest and rebuild: the manifest the same at any worker count, unedited folders of every sample
# disc rebuilt to the image's own bytes, a table of edits each checked by extracting the new image
# again (the edited file as edited, every other file and every byte outside the member as before),
# and the refusals.
#   rebuild_test.sh CONVERT MAKE_DISC MAKE_STREAM SCRATCH [RUNNER]   (RUNNER: scripts/wine-run.sh for the Windows build)
set -uo pipefail

convert=$1 make_disc=$2 make_stream=$3 scratch=$4 runner=${5:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

for sample in pictures sounds voice; do
  run "$make_disc" --sample "$sample" "$scratch/$sample.cvm" || { echo "FAIL: make-disc"; exit 1; }
done
# A mono ADX stream beside a stereo one.
run "$make_stream" adx 1 22050 400 "$scratch/mono.adx" && run "$make_stream" adx 2 32000 300 "$scratch/stereo.adx" &&
  run "$make_disc" --position 2 --member MONO.ADX="$scratch/mono.adx" --member STEREO.ADX="$scratch/stereo.adx" \
    "$scratch/adx.cvm" || { echo "FAIL: make-disc"; exit 1; }
expect 0 "adx: extract" -- "$convert" sounds -q -o "$scratch/adx" "$scratch/adx.cvm"

# The manifest: the same bytes on one worker and on fifteen, checked against xxhsum; none with --no-manifest.
for jobs in 1 15; do
  expect 0 "pictures at -j $jobs" -- "$convert" pictures -q -j "$jobs" -o "$scratch/j$jobs" "$scratch/pictures.cvm"
done
cmp -s "$scratch/j1/vessaryn-files.json" "$scratch/j15/vessaryn-files.json" || fail "the manifest differs at -j 1 and -j 15"
manifest_checked "$scratch/j1"
expect 0 "--no-manifest" -- "$convert" pictures -q --no-manifest -o "$scratch/none" "$scratch/pictures.cvm"
[ ! -e "$scratch/none/vessaryn-files.json" ] || fail "--no-manifest wrote a manifest"

# Every sample disc in every form rebuilds unedited to its own bytes.
unedited=(
  "pictures pictures.cvm pictures"
  "pictures-png pictures.cvm pictures --format png"
  "sounds sounds.cvm sounds"
  "voice voice.cvm sounds"
  "flac sounds.cvm sounds --audio flac"
  "raw pictures.cvm raw"
  "raw-sounds sounds.cvm raw"
  "raw-voice voice.cvm raw"
  "adx adx.cvm sounds"
)
for case in "${unedited[@]}"; do
  read -r name image command options <<<"$case"
  [ "$name" = adx ] || expect 0 "$name: extract" -- "$convert" $command $options -q -o "$scratch/$name" "$scratch/$image"
  expect 0 "$name: rebuild unedited" -- "$convert" rebuild "$scratch/$image" "$scratch/$name" -o "$scratch/$name.new"
  contains "$name: unedited" "$err" "^nothing edited: .*$name.new is .*$image's bytes$"
  cmp -s "$scratch/$image" "$scratch/$name.new" || fail "$name: the unedited rebuild is not the image's bytes"
done

# member_range IMAGE-FOLDER FILE: the start and size of FILE's member, from the manifest.
member_range() {
  python3 -c 'import json, sys
for f in json.load(open(sys.argv[1] + "/vessaryn-files.json"))["files"]:
    if f["path"] == sys.argv[2]: print(f["member"]["start"], f["member"]["size"])' "$1" "$2"
}
# changed_only NAME OLD NEW START SIZE: every byte that differs lies in the member's range, and one does.
changed_only() {
  local outside
  outside=$(cmp -l "$2" "$3" | awk -v s="$4" -v n="$5" '{ o = $1 - 1; if (o < s || o >= s + n) c++; d++ } END { print c + 0, d + 0 }')
  [ "${outside% *}" = 0 ] || fail "$1: $outside bytes changed outside the member"
  [ "${outside#* }" != 0 ] || fail "$1: no byte changed"
}
# same_files_but NAME FIRST SECOND FILE: the two folders hold the same files, byte for byte, but FILE.
same_files_but() {
  local diff
  diff=$(diff -rq -x vessaryn-files.json -x "${4##*/}" "$2" "$3")
  [ -z "$diff" ] || { fail "$1: other files changed"; indented "$diff"; }
}

# A raw member of the same size goes back as it is.
cp -r "$scratch/raw" "$scratch/raw-edit"
python3 -c 'import sys; p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[0:5] = b"EDIT!"; open(p, "wb").write(b)' \
  "$scratch/raw-edit/DATA/NOTES.TXT"
expect 0 "raw edit" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/raw-edit" -o "$scratch/raw-edit.cvm"
contains "raw edit: the file" "$err" "^DATA/NOTES.TXT: put back into DATA/NOTES.TXT$"
contains "raw edit: the summary" "$err" "^1 file put back into 1 member, 0 refused$"
read -r start size <<<"$(member_range "$scratch/raw" DATA/NOTES.TXT)"
changed_only "raw edit" "$scratch/pictures.cvm" "$scratch/raw-edit.cvm" "$start" "$size"
expect 0 "raw edit: extracted again" -- "$convert" raw -q -o "$scratch/raw-again" "$scratch/raw-edit.cvm"
cmp -s "$scratch/raw-edit/DATA/NOTES.TXT" "$scratch/raw-again/DATA/NOTES.TXT" || fail "raw edit: not as edited"
same_files_but "raw edit" "$scratch/raw" "$scratch/raw-again" DATA/NOTES.TXT

# Pictures, edited with ImageMagick: a pixel takes the colour of the first pixel of another colour
# (so an indexed picture's edit is a colour of its table). Each depth, a pack, a colour table and a
# level, in BMP and PNG; each extracted again.
run "$make_disc" --sample variants "$scratch/variants.cvm" || { echo "FAIL: make-disc"; exit 1; }
expect 5 "variants: extract" -- "$convert" pictures -q --palettes all --mipmaps -o "$scratch/variants" "$scratch/variants.cvm"
expect 0 "pictures as PNG: extract" -- "$convert" pictures -q --format png -o "$scratch/png" "$scratch/pictures.cvm"
# recolour FILE [COLOUR|SOURCE]: pixel (0, 0) takes COLOUR, or the first colour of SOURCE (FILE itself
# by default) unlike its own, which for an indexed picture is a colour of its table.
recolour() {
  local colour=${2:-$1}
  if [ -f "$colour" ]; then
    colour=$(convert "$colour" -alpha off txt:- | python3 -c 'import sys
own = sys.argv[1]
print(next(line.split()[2] for line in sys.stdin if not line.startswith("#") and line.split()[2] != own))' \
      "$(convert "$1" -alpha off txt:- | sed -n 2p | awk '{ print $3 }')")
  fi
  convert "$1" -fill "$colour" -draw "point 0 0" "$1"
}
# retable FILE COLOUR: every pixel of the colour of pixel (0, 0) takes COLOUR: a colour table's new entry.
retable() {
  convert "$1" -fill "$2" -opaque "$(convert "$1" -format '%[pixel:p{0,0}]' info:)" "$1"
}
if command -v convert >/dev/null && command -v compare >/dev/null; then
  picture_edits=(
    "24-bit pictures pictures.cvm SKY.BMP"
    "8-bit pictures pictures.cvm ICONS000.BMP"
    "4-bit pictures pictures.cvm ICONS001.BMP"
    "4-bit-in-a-pack pictures pictures.cvm MENU000.BMP"
    "8-bit-in-an-OOCH-pack pictures pictures.cvm FONT000.BMP"
    "32-bit png pictures.cvm TITLE.PNG"
    "16-bit-in-a-pack png pictures.cvm MENU001.PNG"
    "32-bit-in-a-pack png pictures.cvm MENU002.PNG"
    "colour-table variants variants.cvm FACE.PAL1.BMP"
    "level variants variants.cvm FACE~2.MIP1.BMP FACE~2.BMP"
  )
  for case in "${picture_edits[@]}"; do
    read -r what folder image file source <<<"$case"
    edit=$scratch/picture-edit-$what
    cp -r "$scratch/$folder" "$edit"
    if [ "$what" = colour-table ]; then retable "$edit/$file" '#204060'; else recolour "$edit/$file" ${source:+"$edit/$source"}; fi
    expect 0 "$what: rebuilt" -- "$convert" rebuild "$scratch/$image" "$edit" -o "$edit.cvm"
    contains "$what: put back" "$err" "^$file: put back into "
    read -r start size <<<"$(member_range "$scratch/$folder" "$file")"
    changed_only "$what" "$scratch/$image" "$edit.cvm" "$start" "$size"
    format=bmp && [ "${file##*.}" = PNG ] && format=png
    options=(--format "$format") && [ "$folder" = variants ] && options+=(--palettes all --mipmaps)
    status=0 && [ "$folder" = variants ] && status=5
    expect "$status" "$what: extracted again" -- "$convert" pictures -q "${options[@]}" -o "$edit-again" "$edit.cvm"
    same_files_but "$what" "$scratch/$folder" "$edit-again" "$file"
    [ "$(compare -metric AE -alpha off "$edit/$file" "$edit-again/$file" null: 2>&1)" = 0 ] ||
      fail "$what: $file does not come back as edited"
    [ "$(compare -metric AE -alpha off "$scratch/$folder/$file" "$edit-again/$file" null: 2>&1)" != 0 ] ||
      fail "$what: $file came back unedited"
  done

  # Refused with the reason, the rest going back: another size, colours outside the table.
  edit=$scratch/picture-refusals
  cp -r "$scratch/pictures" "$edit"
  convert "$edit/SKY.BMP" -resize 50% "$edit/SKY.BMP"
  # One pixel of a colour many share: no new colour-table entry, a colour the table lacks.
  shared=$(convert "$edit/ICONS000.BMP" -alpha off txt:- | python3 -c 'import collections, sys
rows = [line.split() for line in sys.stdin if not line.startswith("#")]
count = collections.Counter(r[2] for r in rows)
print(next(r[0].rstrip(":").replace(",", " ") for r in rows if count[r[2]] > 1))')
  convert "$edit/ICONS000.BMP" -fill '#123457' -draw "point $shared" "$edit/ICONS000.BMP"
  recolour "$edit/MENU000.BMP"
  expect 5 "picture refusals" -- "$convert" rebuild "$scratch/pictures.cvm" "$edit" -o "$edit.cvm"
  contains "another size: named" "$err" "^SKY.BMP: refused: .*[0-9]+ × [0-9]+"
  contains "outside the table: how many and where" "$err" "^ICONS000.BMP: refused: .*1 pixel.*\(?[0-9]+, [0-9]+"
  contains "the rest goes back" "$err" "^MENU000.BMP: put back into DATA/MENU.PAK$"
  contains "the summary" "$err" "^1 file put back into 1 member, 2 refused$"
fi

# An OOCH member's .unpacked file of the same size goes back compressed again; the raw file of the
# member is then its new bytes.
cp -r "$scratch/raw" "$scratch/unpacked-edit"
python3 -c 'import sys; p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[-1] ^= 0x5A; open(p, "wb").write(b)' \
  "$scratch/unpacked-edit/DATA/FONT.OCH.unpacked"
expect 0 "unpacked edit" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/unpacked-edit" -o "$scratch/unpacked-edit.cvm"
contains "unpacked edit: the file" "$err" "^DATA/FONT.OCH.unpacked: put back into DATA/FONT.OCH$"
read -r start size <<<"$(member_range "$scratch/raw" DATA/FONT.OCH.unpacked)"
changed_only "unpacked edit" "$scratch/pictures.cvm" "$scratch/unpacked-edit.cvm" "$start" "$size"
expect 0 "unpacked edit: extracted again" -- "$convert" raw -q -o "$scratch/unpacked-again" "$scratch/unpacked-edit.cvm"
cmp -s "$scratch/unpacked-edit/DATA/FONT.OCH.unpacked" "$scratch/unpacked-again/DATA/FONT.OCH.unpacked" ||
  fail "unpacked edit: not as edited"
same_files_but "unpacked edit" "$scratch/raw" "$scratch/unpacked-again" "DATA/FONT.OCH*"
[ "$(stat -c %s "$scratch/unpacked-again/DATA/FONT.OCH")" = "$size" ] || fail "unpacked edit: the member changed its size"

# ADX sounds, mono and stereo: the edited half comes back near the edit, the rest of the image as it was.
# soften FILE: its first half a third as loud.
soften() {
  python3 - "$1" <<'PY'
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    params, frames = w.getparams(), w.readframes(w.getnframes())
samples = array.array("h", frames)
for i in range(len(samples) // 2):
    samples[i] = samples[i] // 3
with wave.open(sys.argv[1], "wb") as w:
    w.setparams(params)
    w.writeframes(samples.tobytes())
PY
}
for case in "adx MONO.WAV" "adx STEREO.WAV" "sounds TITLE.WAV"; do
  read -r disc file <<<"$case"
  edit=$scratch/sound-edit-${file%.WAV}
  cp -r "$scratch/$disc" "$edit"
  soften "$edit/$file"
  expect 0 "$file edited" -- "$convert" rebuild "$scratch/$disc.cvm" "$edit" -o "$edit.cvm"
  contains "$file: put back" "$err" "^$file: put back into "
  read -r start size <<<"$(member_range "$scratch/$disc" "$file")"
  changed_only "$file" "$scratch/$disc.cvm" "$edit.cvm" "$start" "$size"
  expect 0 "$file: extracted again" -- "$convert" sounds -q -o "$edit-again" "$edit.cvm"
  same_files_but "$file" "$scratch/$disc" "$edit-again" "$file"
  python3 - "$edit/$file" "$edit-again/$file" <<'PY' || fail "$file: does not come back as edited"
import array, math, sys, wave
def pcm(path):
    with wave.open(path) as w:
        return (w.getframerate(), w.getnchannels()), array.array("h", w.readframes(w.getnframes()))
(shape, edited), (again_shape, again) = pcm(sys.argv[1]), pcm(sys.argv[2])
signal = sum(s * s for s in edited) or 1
noise = sum((a - b) ** 2 for a, b in zip(edited, again)) or 1
snr = 10 * math.log10(signal / noise)
sys.exit(0 if shape == again_shape and len(edited) == len(again) and snr > 12 else print("SNR %.1f dB" % snr) or 1)
PY
done

# An AHX stream goes back only as a raw member.
cp -r "$scratch/sounds" "$scratch/ahx-edit" && soften "$scratch/ahx-edit/V0001.WAV"
expect 5 "an edited AHX stream" -- "$convert" rebuild "$scratch/sounds.cvm" "$scratch/ahx-edit" -o "$scratch/ahx-edit.cvm"
contains "AHX: refused" "$err" "^V0001.WAV: refused: an AHX stream, which goes back only as a raw member$"

# Refusals: a member cannot grow; a gallery page cannot go back; an unknown file is passed over; a
# missing one is left as it was; the rest still goes back (status 5).
cp -r "$scratch/raw" "$scratch/raw-grow"
printf 'more' >>"$scratch/raw-grow/DATA/NOTES.TXT"
rm "$scratch/raw-grow/TITLE.TM2"
echo stray >"$scratch/raw-grow/STRAY.TXT"
expect 5 "a grown member" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/raw-grow" -o "$scratch/raw-grow.cvm"
contains "grown: refused with both sizes" "$err" "^DATA/NOTES.TXT: refused: its [0-9,]+ bytes are not the member's [0-9,]+: a member cannot grow or shrink$"
contains "the stray file" "$err" "^STRAY.TXT: not in the manifest: passed over$"
contains "grown: the summary" "$err" "^0 files put back into 0 members, 1 refused$"
cmp -s "$scratch/pictures.cvm" "$scratch/raw-grow.cvm" || fail "a refused edit changed the image"
expect 0 "pictures with a page" -- "$convert" pictures -q --gallery -o "$scratch/paged" "$scratch/pictures.cvm"
manifest_checked "$scratch/paged"
echo '<p>edited</p>' >>"$scratch/paged/index.html"
expect 5 "an edited page" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/paged" -o "$scratch/paged.cvm"
contains "the page" "$err" "^index.html: refused: edited, but a gallery page cannot go back$"

# Refused whole, nothing written (status 2): another image's folder, a member that changed, a path
# leaving the folder. The new image is never the image itself, and replaced only with --force.
expect 2 "another image" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/sounds" -o "$scratch/other.cvm"
contains "another image: said" "$err" "names another image \(sounds.cvm, [0-9]+ bytes\): nothing written$"
[ ! -e "$scratch/other.cvm" ] || fail "another image: a new image was written"
python3 - "$scratch/pictures.cvm" "$scratch/changed.cvm" "$start" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
open(sys.argv[2], "wb").write(data)
PY
read -r start size <<<"$(member_range "$scratch/raw" DATA/NOTES.TXT)"
python3 -c 'import sys; p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[int(sys.argv[2])] ^= 1; open(p, "wb").write(b)' \
  "$scratch/changed.cvm" "$start"
expect 2 "a changed member" -- "$convert" rebuild "$scratch/changed.cvm" "$scratch/raw-edit" -o "$scratch/changed.new"
contains "a changed member: said" "$err" "its member DATA/NOTES.TXT changed since the files were written: nothing written$"
[ ! -e "$scratch/changed.new" ] || fail "a changed member: a new image was written"
for hostile in ../outside.txt /etc/passwd 'A\\B' C:/x DATA/../../x; do
  cp -r "$scratch/raw" "$scratch/hostile"
  python3 -c 'import json, sys
m = json.load(open(sys.argv[1])); m["files"][0]["path"] = sys.argv[2]; json.dump(m, open(sys.argv[1], "w"))' \
    "$scratch/hostile/vessaryn-files.json" "$hostile"
  expect 2 "a manifest path $hostile" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/hostile" -o "$scratch/hostile.cvm"
  contains "$hostile: said" "$err" "names a path outside the folder"
  [ ! -e "$scratch/hostile.cvm" ] || fail "$hostile: a new image was written"
  rm -rf "$scratch/hostile"
done
echo '{"manifest": "vessaryn-files", "version": 1' >"$scratch/raw-grow/vessaryn-files.json"
expect 2 "a broken manifest" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/raw-grow" -o "$scratch/broken.cvm"
expect 1 "the image itself" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/raw" -o "$scratch/pictures.cvm"
expect 1 "an existing new image" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/raw" -o "$scratch/raw.new"
expect 0 "--force" -- "$convert" rebuild --force "$scratch/pictures.cvm" "$scratch/raw" -o "$scratch/raw.new"
if [ -z "$runner" ]; then
  ln -s pictures.cvm "$scratch/link.cvm"
  expect 1 "the image through a link" -- "$convert" rebuild --force "$scratch/pictures.cvm" "$scratch/raw" -o "$scratch/link.cvm"
  ln "$scratch/pictures.cvm" "$scratch/hard.cvm"
  expect 1 "the image by another name" -- "$convert" rebuild --force "$scratch/pictures.cvm" "$scratch/raw" -o "$scratch/hard.cvm"
  cp -r "$scratch/raw" "$scratch/linked" && rm "$scratch/linked/DATA/NOTES.TXT"
  echo secret >"$scratch/secret.txt" && ln -s ../../secret.txt "$scratch/linked/DATA/NOTES.TXT"
  expect 5 "a link in the folder" -- "$convert" rebuild "$scratch/pictures.cvm" "$scratch/linked" -o "$scratch/linked.cvm"
  contains "a link: refused" "$err" "^DATA/NOTES.TXT: refused: a link, not followed$"
fi
cmp -s "$scratch/pictures.cvm" "$scratch/sounds.cvm" 2>/dev/null
finish "rebuild: manifest, round trips, edits and refusals as expected"
