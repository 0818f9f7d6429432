#!/usr/bin/env bash
# The command line's jobs over several images: all, list and list --json, --only, raw, --folders, and
# the conventions (--version, help per command, --opt=value, --); checked against isoinfo, Python's
# json and wave modules and the files the conversion writes.
#   jobs_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]   (RUNNER: scripts/wine-run.sh for the Windows build)
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# The files under a folder but the manifests, each checked (the folder's, or each image folder's).
files_in() {
  local manifest
  while IFS= read -r manifest; do manifest_checked "${manifest%/*}"; done < <(find "$1" -maxdepth 2 -name vessaryn-files.json)
  (cd "$1" && find . -type f ! -name vessaryn-files.json | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
}

sample=$scratch/sample
mkdir -p "$sample/SUB"
run "$make_disc" --sample pictures "$sample/TEX.CVM"
run "$make_disc" --sample sounds "$sample/BGM.CVM"
run "$make_disc" --sample voice "$sample/VOICE.CVM"
run "$make_disc" --sample names "$scratch/names.cvm"
printf 'not a disc image\n' >"$sample/notes.txt"
cp "$sample/TEX.CVM" "$sample/SUB/DEEP.CVM"  # folders are searched one level only

# --- The conventions.
expect 0 "--version" -- "$convert" --version
contains "--version" "$out" "^vessaryn-convert [0-9]+(\.[0-9]+)+$"
version=${out#vessaryn-convert }
expect 0 "--help" -- "$convert" --help
[ "$(head -1 <<<"$out")" = "vessaryn-convert $version" ] || fail "--help's first line is not the version"
for command in all pictures sounds view list raw; do
  expect 0 "help $command" -- "$convert" help "$command"
  contains "help $command" "$out" "^Usage: vessaryn-convert $command "
  expect 0 "$command --help" -- "$convert" "$command" --help
  contains "$command --help" "$out" "^Usage: vessaryn-convert $command "
done
expect 0 "help for --loops" -- "$convert" help sounds
contains "sounds has --loops" "$out" "--loops"
expect 1 "help for no such command" -- "$convert" help paint
expect 1 "an option of another command" -- "$convert" raw --format png "$sample/TEX.CVM"

expect 0 "--opt=value and -o" -- "$convert" pictures --quiet --output="$scratch/eq" --format=png "$sample/TEX.CVM"
[ -f "$scratch/eq/TITLE.PNG" ] || fail "--output= --format= wrote no $scratch/eq/TITLE.PNG"
expect 0 "-o DIR" -- "$convert" pictures -q -o "$scratch/short" "$sample/TEX.CVM"
[ -f "$scratch/short/TITLE.BMP" ] || fail "-o wrote no TITLE.BMP"
cp "$sample/TEX.CVM" "$scratch/-dash.cvm"
expect 0 "-- ends the options" -- "$convert" view -q -- "$scratch/-dash.cvm"
(cd "$scratch" && run "$convert" view -q -- -dash.cvm) || fail "-- before a name that begins with -"
expect 1 "without --, such a name is an option" -- "$convert" view -q "$sample/TEX.CVM" -dash.cvm

# --- all: every image of a folder into a folder of its name; a file that is no image is passed over.
expect 0 "all on a folder" -- "$convert" all --no-gallery --output "$scratch/all" "$sample"
contains "the non-image is passed over with a note" "$err" \
  "notes.txt: passed over: not one of the game's disc images: its size, 17 bytes, is none of the six known sizes"
contains "a summary per image" "$err" "TEX.CVM: 7 members read, 10 files written, 0 skipped$"
contains "a total" "$err" "^3 images: 13 members read, 14 files written, 0 skipped$"
contains "a progress line per image" "$err" "\(00000/00003\)"
got=$(cd "$scratch/all" && ls | tr '\n' ' ')
[ "$got" = "BGM TEX VOICE " ] || fail "all made the folders $got"
got=$(files_in "$scratch/all/BGM")
[ "$got" = "TITLE.WAV V0001.WAV " ] || fail "all, BGM: $got"
got=$(files_in "$scratch/all/VOICE")
[ "$got" = "V_0001.WAV V_0002.WAV " ] || fail "all, VOICE: $got"
got=$(files_in "$scratch/all/TEX")
[ "$got" = "FONT000.BMP FONT001.BMP ICONS000.BMP ICONS001.BMP ICONS002.BMP MENU000.BMP MENU001.BMP MENU002.BMP SKY.BMP TITLE.BMP " ] ||
  fail "all, TEX: $got"
expect 0 "all takes the picture options" -- "$convert" all -q --format png -o "$scratch/all-png" "$sample/TEX.CVM"
[ -f "$scratch/all-png/TEX/TITLE.PNG" ] || fail "all --format png wrote no TEX/TITLE.PNG"
expect 0 "all with galleries (unasked) and folders" -- "$convert" all -q --folders -o "$scratch/all-gallery" "$sample"
for image in BGM TEX VOICE; do
  [ -f "$scratch/all-gallery/$image/index.html" ] || fail "all: no $image/index.html"
done
contains "the top page links each image's page" "$(cat "$scratch/all-gallery/index.html" 2>/dev/null)" 'href="TEX/index.html"'
expect 1 "--gallery and --no-gallery" -- "$convert" all --gallery --no-gallery -o "$scratch/none" "$sample"
contains "one or the other" "$err" "say --gallery or --no-gallery, not both"
contains "a gallery links into the disc's folders" "$(cat "$scratch/all-gallery/TEX/index.html" 2>/dev/null)" 'href="DATA/SKY.BMP"'
expect 2 "all on a folder without images" -- "$convert" all -o "$scratch/none" "$sample/SUB/.."/SUB/../SUB/../notes.txt
mkdir -p "$scratch/empty"
expect 2 "all on a folder of no images" -- "$convert" all -o "$scratch/none" "$scratch/empty"
contains "said" "$err" "no disc image of the game"
[ ! -e "$scratch/none" ] || fail "an output folder was made for no image"

# Several images for one command: each into a folder of its name; the same name twice gets "~2".
expect 0 "two images for pictures" -- "$convert" pictures -q -o "$scratch/two" "$sample/TEX.CVM" "$sample/SUB/DEEP.CVM" "$sample/TEX.CVM"
got=$(cd "$scratch/two" && ls | tr '\n' ' ')
[ "$got" = "DEEP TEX TEX~2 " ] || fail "several images: folders $got"

# --- list: one line per member, the files a conversion would write, nothing written.
expect 0 "list (a skip is a fact, not a failure)" -- "$convert" list "$scratch/names.cvm"
[ "$(grep -ac $'\t' <<<"$out")" = 11 ] || fail "list: not one line per member: $out"
contains "list line" "$out" $'^D1/TITLE.TM2\t184 bytes\tTIM2, 1 picture: 10 × 3 32-bit\t→ TITLE~3.BMP$'
contains "list names a skip" "$out" $'^D1/BROKEN.TM2\t171 bytes\tTIM2, 1 picture: 9 × 3 32-bit\t→ nothing\tskipped: picture of 9 × 3 pixels does not fit its data$'
contains "list of two pictures" "$out" $'^A.TM2\t224 bytes\tTIM2, 2 pictures: 5 × 2 32-bit, 5 × 3 4-bit\t→ A000.BMP, A001.BMP$'
# A run of equal pictures is named once with its count; a member of one kind of picture names it alone.
run "$make_disc" --sample edge-pictures "$scratch/edge.cvm"
expect 0 "list of equal pictures" -- "$convert" list "$scratch/edge.cvm"
contains "a run folded" "$out" $'^TABLES.TM2\t[0-9,]+ bytes\tTIM2, 6 pictures: 2 of 13 × 7 4-bit, 40 × 20 8-bit, 8 × 8 8-bit, 40 × 20 8-bit, 9 × 5 4-bit\t'
contains "all alike" "$out" $'^TWICE.PAK\t[0-9,]+ bytes\tpack of 2 entries, 2 pictures: 45 × 30 4-bit\t→ TWICE000.BMP, TWICE001.BMP$'
# A skipped picture is named by the index its file would carry: TABLES003.BMP is the one missing.
contains "list: a skip by its file's index" "$out" $'^TABLES.TM2\t.*\t→ TABLES000.BMP, TABLES001.BMP, TABLES002.BMP, TABLES004.BMP, TABLES005.BMP\tskipped: picture 003: colour table'
expect 5 "pictures of the edge disc" -- "$convert" pictures -q --gallery -o "$scratch/edge" "$scratch/edge.cvm"
contains "a skip line by its file's index" "$err" "^vessaryn-convert: TABLES.TM2: picture 003 skipped: colour table"
contains "the gallery's skip by its file's index" "$(cat "$scratch/edge/index.html")" '>TABLES.TM2</span> picture 003: <span class="reason">colour table'
[ ! -e "$scratch/edge/TABLES003.BMP" ] && [ -e "$scratch/edge/TABLES004.BMP" ] || fail "TABLES003.BMP is not the one missing"
run "$convert" list --json "$scratch/edge.cvm" 2>/dev/null | tr -d '\r' >"$scratch/edge.json"
python3 - "$scratch/edge.json" <<'PY' || fail "list --json: a skip by its file's index"
import json, sys
members = {m["path"]: m for m in json.load(open(sys.argv[1], encoding="utf-8"))["images"][0]["members"]}
tables = members["TABLES.TM2"]
assert [s["picture"] for s in tables["skipped"]] == [3], tables["skipped"]
assert "TABLES%03d.BMP" % tables["skipped"][0]["picture"] not in tables["files"], tables["files"]
PY
expect 0 "list of the sample" -- "$convert" list "$sample/TEX.CVM" "$sample/BGM.CVM" "$sample/VOICE.CVM"
contains "an OOCH pack" "$out" $'^DATA/FONT.OCH\t[0-9,]+ bytes\tOOCH pack, [0-9,]+ bytes unpacked, 2 entries, 2 pictures: '
contains "an ADX stream" "$out" $'^BGM/TITLE.ADX\t148,896 bytes\tADX, 44,100 Hz, 2 channels, 3.00 s\t→ TITLE.WAV$'
contains "an AHX stream" "$out" $'^AFS/0/v_0001.ahx\t16,968 bytes\tAHX, 22,050 Hz, 1 channel, 1.04 s\t→ V_0001.WAV$'
contains "other" "$out" $'^README.TXT\t[0-9,]+ bytes\tother\t→ nothing$'
expect 0 "list writes nothing" -- "$convert" list --folders --format png "$sample/TEX.CVM"
contains "list --folders --format png" "$out" $'\t→ DATA/SKY.PNG$'
[ -z "$(ls -A "$sample" | grep -v -e CVM -e notes.txt -e SUB)" ] || fail "list wrote into the image's folder"

# list --json, parsed by Python and checked against isoinfo, the AFS table and what `all` wrote.
if [ -z "$runner" ] || command -v isoinfo >/dev/null; then
  expect 0 "list --json" -- "$convert" list --json "$sample/TEX.CVM" "$sample/BGM.CVM" "$sample/VOICE.CVM"
  printf '%s\n' "$out" >"$scratch/listing.json"
  python3 "$here/check_listing.py" "$scratch/listing.json" "$scratch/all" \
    "$sample/TEX.CVM" "$sample/BGM.CVM" "$sample/VOICE.CVM" || fail "list --json against the discs"
  run "$convert" all -q --no-gallery -o "$scratch/all-names" "$scratch/names.cvm" 2>/dev/null
  run "$convert" list --json "$scratch/names.cvm" 2>/dev/null | tr -d '\r' >"$scratch/names.json"
  python3 "$here/check_listing.py" "$scratch/names.json" "$scratch/all-names" "$scratch/names.cvm" ||
    fail "list --json of colliding names"
  python3 - "$scratch/names.json" <<'PY' || fail "list --json: the skip"
import json, sys
members = {m["path"]: m for m in json.load(open(sys.argv[1], encoding="utf-8"))["images"][0]["members"]}
broken = members["D1/BROKEN.TM2"]
assert broken["skipped"] == [{"picture": None, "reason": "picture of 9 × 3 pixels does not fit its data"}], broken
assert broken["files"] == [] and broken["pictures"] == [{"width": 9, "height": 3, "depth": 32, "palettes": 0, "levels": 1}], broken
assert members["アイ.TM2"]["files"] == ["アイ.BMP"], members["アイ.TM2"]
assert members["TITLE.PAK"]["kind"] == "pack" and members["TITLE.PAK"]["pack_entries"] == 1
PY
fi

# --- --only: shell patterns on the members' paths, any case, repeatable.
expect 0 "--only" -- "$convert" pictures -o "$scratch/only" --only 'data/s*' --only='*.tm2' "$sample/TEX.CVM"
got=$(files_in "$scratch/only")
[ "$got" = "ICONS000.BMP ICONS001.BMP ICONS002.BMP SKY.BMP TITLE.BMP " ] || fail "--only wrote $got"
contains "--only reads only the chosen" "$err" "^3 members read, 5 files written"
expect 0 "--only for the AFS archive" -- "$convert" sounds -o "$scratch/only-afs" --only 'AFS/1/*' "$sample/VOICE.CVM"
got=$(files_in "$scratch/only-afs")
[ "$got" = "V_0002.WAV " ] || fail "--only AFS/1/*: $got"
expect 0 "--only in list" -- "$convert" list --only '*.ADX' "$sample/BGM.CVM"
[ "$(grep -ac $'\t' <<<"$out")" = 1 ] || fail "list --only: $out"

# --- raw: each member's bytes, as isoinfo reads them from the volume behind the CVM header.
expect 0 "raw" -- "$convert" raw -o "$scratch/raw" "$sample/TEX.CVM" "$sample/VOICE.CVM" "$scratch/names.cvm"
if command -v isoinfo >/dev/null; then
  for image in "$sample/TEX.CVM" "$scratch/names.cvm"; do
    name=$(basename "$image"); name=${name%.*}
    tail -c +6145 "$image" >"$scratch/volume.iso"
    count=0
    while read -r member; do
      [ -n "$member" ] || continue
      count=$((count + 1))
      isoinfo -i "$scratch/volume.iso" -x "$member;1" >"$scratch/member.bin"
      # The file is named from the code page 932 name, a byte that is no character made "_".
      file=$(printf '%s' "${member#/}" | python3 -c \
        'import sys; print(sys.stdin.buffer.read().decode("cp932", "replace").replace("\ufffd", "_"), end="")')
      cmp -s "$scratch/member.bin" "$scratch/raw/$name/$file" || fail "raw $name/$file: not isoinfo's bytes"
    done < <(isoinfo -i "$scratch/volume.iso" -f | grep -a ';1$' | sed 's/;1$//')
    [ "$count" -gt 6 ] || fail "raw $name: isoinfo listed $count members"
  done
fi
python3 - "$sample/VOICE.CVM" "$scratch/raw/VOICE/AFS" <<'PY' || fail "raw AFS entries"
import os, struct, sys
image, folder = sys.argv[1], sys.argv[2]
with open(image, "rb") as f:
    data = f.read()
count = struct.unpack_from("<H", data, 49152 + 4)[0]
names_offset = struct.unpack_from("<I", data, 49152 + 8 + 8 * count)[0]
for i in range(count):
    offset, size = struct.unpack_from("<II", data, 49152 + 8 + 8 * i)
    record = data[49152 + names_offset + 48 * i:49152 + names_offset + 48 * i + 32]
    name = record.split(b"\0")[0].decode("cp932") or str(i)
    with open(os.path.join(folder, name), "rb") as f:
        assert f.read() == data[49152 + offset:49152 + offset + size], name
assert sorted(os.listdir(folder)) == sorted(
    (data[49152 + names_offset + 48 * i:].split(b"\0")[0].decode("cp932") or str(i)) for i in range(count))
PY
head -c 4 "$scratch/raw/TEX/DATA/FONT.OCH.unpacked" | grep -q pack || fail "raw: FONT.OCH.unpacked is no pack"
# The unpacked pack is what the pictures come from: converting it as a member gives the same pictures.
run "$make_disc" --member FONT.PAK="$scratch/raw/TEX/DATA/FONT.OCH.unpacked" "$scratch/font.cvm"
run "$convert" pictures -q -o "$scratch/font" "$scratch/font.cvm"
for f in FONT000.BMP FONT001.BMP; do
  cmp -s "$scratch/font/$f" "$scratch/all/TEX/$f" || fail "raw: the unpacked pack does not give $f"
done

# --- --folders: the disc's folders under the output folder; names collide only within a folder.
expect 5 "--folders" -- "$convert" pictures -o "$scratch/folders" --folders "$scratch/names.cvm"
got=$(files_in "$scratch/folders")
want="A000.BMP A001.BMP A001~2.BMP D1/TITLE.BMP D2/TITLE.BMP TITLE.BMP TITLE~2.BMP _@Z.BMP アイ.BMP ウエ.BMP ｱｲ.BMP "
[ "$got" = "$want" ] || fail "--folders: $got"
expect 0 "--folders for sounds" -- "$convert" sounds -q -o "$scratch/folders-wav" --folders "$sample/BGM.CVM" "$sample/VOICE.CVM"
got=$(files_in "$scratch/folders-wav")
[ "$got" = "BGM/BGM/TITLE.WAV BGM/BGM/V0001.WAV VOICE/AFS/V_0001.WAV VOICE/AFS/V_0002.WAV " ] || fail "--folders, sounds: $got"
# Folder names that would leave the output folder or name a device stay inside it, cleaned.
run "$make_disc" --position 0 --member CON/TITLE.TM2="$scratch/raw/TEX/TITLE.TM2" --member 'A B./SKY.TM2'="$scratch/raw/TEX/DATA/SKY.TM2" \
  "$scratch/hostile.cvm"
expect 0 "--folders with hostile folder names" -- "$convert" pictures -q --folders -o "$scratch/hostile" "$scratch/hostile.cvm"
got=$(files_in "$scratch/hostile")
[ "$got" = "A B_/SKY.BMP CON_/TITLE.BMP " ] || fail "hostile folders: $got"

# A link planted where a disc's folder goes is not followed: the members of that folder are skipped,
# naming the folder and the reason, and the job goes on with the others.
if [ -z "$runner" ]; then
  mkdir -p "$scratch/victim" "$scratch/planted"
  ln -s "$scratch/victim" "$scratch/planted/D1"
  expect 5 "a link in place of a folder" -- "$convert" pictures -q --folders -o "$scratch/planted" "$scratch/names.cvm"
  contains "the folder and the reason" "$err" "D1/TITLE.TM2: skipped: cannot make the folder $scratch/planted/D1: Not a directory$"
  [ -n "$(find "$scratch/planted" -mindepth 2 -name '*.BMP')" ] || fail "the members of other folders did not come out"
  [ -z "$(ls -A "$scratch/victim")" ] || fail "a file went through the planted link"
fi

finish "all job checks passed"
