#!/usr/bin/env bash
# The command line's usage, exit statuses, progress and summary, on images made by make-disc.
#   cli_test.sh CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH [RUNNER]
#   (RUNNER: scripts/wine-run.sh for the Windows build)
set -uo pipefail

convert=$1 make_disc=$2 make_sound_stream=$3 scratch=$4 runner=${5:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

run "$make_disc" --sample pictures "$scratch/tex.cvm" || { echo "FAIL: make-disc"; exit 1; }
printf 'CVMH and not much else' >"$scratch/small.cvm"
run "$make_disc" --no-signature "$scratch/unsigned.cvm"

expect 0 "--help" -- "$convert" --help
contains "--help prints the usage" "$(cat "$scratch/stdout")" "Usage: vessaryn-convert \[OPTIONS\] \[COMMAND\]"

help_first=$(head -n1 "$scratch/stdout" | tr -d '\r')
expect 0 "--version" -- "$convert" --version
version=$(tr -d '\r' <"$scratch/stdout")
contains "--version prints the name and the version alone" "$version" "^vessaryn-convert [0-9]+\.[0-9]+(\.[0-9]+)*$"
[ "$help_first" = "$version" ] || fail "--help's first line is not the version: $help_first"

# --help names every exit status; help alone lists every command the program has, each with its line,
# and each listed command has its own help.
expect 0 "--help again" -- "$convert" --help
for status in 0 1 2 3 4 5 6 130; do
  contains "--help names status $status" "$out" "(^|; |: )$status [a-z]"
done
expect 0 "help alone" -- "$convert" help
commands=$(sed -n '/^Commands:$/,/^$/p' <<<"$out" | sed -n 's/^  \([a-z]*\)  .*[a-z].*/\1/p')
for command in all pictures sounds view list raw help; do
  grep -qx "$command" <<<"$commands" || fail "help does not list $command: $out"
done
for command in $commands; do
  expect 0 "help $command" -- "$convert" help "$command"
  contains "help $command is its page" "$out" "^Usage: vessaryn-convert $command "
done

# Options before the command do as after it.
expect 0 "options after the command" -- "$convert" pictures -q -j 2 --format png --only 'DATA/*' -o "$scratch/after" "$scratch/tex.cvm"
expect 0 "options before the command" -- "$convert" -q -j 2 --format png --only 'DATA/*' -o "$scratch/before" pictures "$scratch/tex.cvm"
[ -z "$err" ] || fail "options before the command: $err"
diff -r "$scratch/after" "$scratch/before" >/dev/null || fail "options before the command wrote other files"
[ "$(files_beside_manifest "$scratch/before" | wc -l)" = 9 ] || fail "options before the command: $(ls "$scratch/before" | tr '\n' ' ')"

expect 1 "no arguments" -- "$convert"
contains "usage error names the problem" "$err" "say what to do: all, pictures, sounds, view, list, raw or rebuild"
expect 1 "unknown command" -- "$convert" paint "$scratch/tex.cvm"
expect 1 "bad format" -- "$convert" pictures --format gif "$scratch/tex.cvm"
expect 1 "bad background" -- "$convert" pictures --background 1,2,300 "$scratch/tex.cvm"
expect 1 "background missing a value" -- "$convert" pictures --background 1,2 "$scratch/tex.cvm"
expect 0 "two images" -- "$convert" view "$scratch/tex.cvm" "$scratch/tex.cvm"
contains "two images, each summed up" "$err" "^.*/tex.cvm: 7 members read, 0 files written, 0 skipped$"
contains "two images, a total" "$err" "^2 images: 14 members read, 0 files written, 0 skipped$"
expect 1 "missing image" -- "$convert" view "$scratch/missing.cvm"
contains "missing image is named" "$err" "cannot open .*missing.cvm"

expect 2 "a file of another size" -- "$convert" view "$scratch/small.cvm"
contains "not a target" "$err" "small.cvm: not one of the game's disc images: its size, 22 bytes, is none of the six known sizes$"
expect 2 "a listed size without CVMH" -- "$convert" view "$scratch/unsigned.cvm"
contains "no progress before the signature test" "$err" "^0 members read"
if grep -q '(0' <<<"$err"; then fail "progress shown for an unsigned image"; fi

expect 0 "view the sample" -- "$convert" view --output "$scratch/out" "$scratch/tex.cvm"
contains "progress counts from 0 over the disc's members" "$err" "\(00000/00007\)"
contains "summary" "$err" "members read, 0 files written, 0 skipped"
expect 0 "two images' progress" -- "$convert" view "$scratch/tex.cvm" "$scratch/tex.cvm"
contains "the progress names the image in hand" "$err" "^$scratch/tex.cvm \(2/2\): \(00006/00007\) member 7$"
contains "the summary names the image" "$err" "^$scratch/tex.cvm: 7 members read"
expect 0 "quiet" -- "$convert" view --quiet "$scratch/tex.cvm"
[ -z "$err" ] || fail "--quiet printed: $err"

# On a terminal the progress line is redrawn in place and ended before the summary.
if [ -z "$runner" ] && command -v script >/dev/null; then
  tty_out=$(script -qec "'$convert' view '$scratch/tex.cvm'" /dev/null | tr '\r' '@')
  contains "redrawn progress line" "$tty_out" "@\[[#.]{30}\] \(00000/00007\) README.TXT@\["
  contains "summary on a line of its own" "$tty_out" "^[0-9]+ members read"
fi

# The sample's pictures in both formats: the files and their names; independent readers open them.
names="FONT000 FONT001 ICONS000 ICONS001 ICONS002 MENU000 MENU001 MENU002 SKY TITLE"
for format in bmp png; do
  ext=$(tr a-z A-Z <<<"$format")
  expect 0 "pictures as $format" -- "$convert" pictures --format "$format" --background 10,20,30 \
    --output "$scratch/$format" "$scratch/tex.cvm"
  contains "$format summary" "$err" "7 members read, 10 files written"
  got=$(files_beside_manifest "$scratch/$format" | tr '\n' ' ')
  want=$(for n in $names; do printf '%s.%s ' "$n" "$ext"; done)
  [ "$got" = "$want" ] || fail "$format files: $got"
  if [ -z "$runner" ] && [ -x /usr/bin/identify ]; then
    for f in "$scratch/$format"/*."$ext"; do
      /usr/bin/identify "$f" >/dev/null 2>&1 || fail "ImageMagick cannot read $f"
    done
  fi
  if [ -z "$runner" ] && [ "$format" = png ] && command -v pngcheck >/dev/null; then
    pngcheck -q "$scratch/png"/*.PNG >/dev/null || fail "pngcheck"
  fi
done
expect 0 "view writes nothing" -- "$convert" view --output "$scratch/view" "$scratch/tex.cvm"
[ ! -e "$scratch/view" ] || fail "view made its output folder"

# The sample's sounds, from the ISO 9660 disc and from the AFS disc; ffprobe reads the WAV files.
run "$make_disc" --sample sounds "$scratch/bgm.cvm"
run "$make_disc" --sample voice "$scratch/voice.cvm"
expect 0 "sounds" -- "$convert" sounds --output "$scratch/wav" "$scratch/bgm.cvm"
expect 0 "sounds from the AFS archive" -- "$convert" sounds --output "$scratch/wav" "$scratch/voice.cvm"
contains "AFS progress over its entries" "$err" "\(00000/00003\)"
got=$(ls "$scratch/wav" | tr '\n' ' ')
[ "$got" = "TITLE.WAV V0001.WAV V_0001.WAV V_0002.WAV vessaryn-files.json " ] || fail "wav files: $got"
# A folder's manifest names one image: the later job's, whose files it lists.
python3 -c 'import json, sys; m = json.load(open(sys.argv[1])); sys.exit(m["image"]["name"] != "voice.cvm" or
  [f["path"] for f in m["files"]] != ["V_0001.WAV", "V_0002.WAV"])' "$scratch/wav/vessaryn-files.json" ||
  fail "the manifest of two images' sounds"
got=$(ls "$scratch/wav" | grep -vx vessaryn-files.json | tr '\n' ' ')
[ "$got" = "TITLE.WAV V0001.WAV V_0001.WAV V_0002.WAV " ] || fail "wav files: $got"
if [ -z "$runner" ] && command -v ffprobe >/dev/null; then
  for f in TITLE:44100,2 V0001:22050,1 V_0001:22050,1; do
    seen=$(ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 "$scratch/wav/${f%%:*}.WAV")
    [ "$seen" = "${f#*:}" ] || fail "ffprobe ${f%%:*}.WAV: $seen"
  done
fi

# Names that collide once they are file names, Japanese names, and a malformed picture: every picture
# comes out under a name of its own, the bad one is named on standard error, and the status says so.
run "$make_disc" --sample names "$scratch/names.cvm"
expect 5 "colliding names and a skipped member" -- "$convert" pictures --output "$scratch/names" "$scratch/names.cvm"
contains "the skipped member is named with its folder and reason" "$err" \
  "^vessaryn-convert: D1/BROKEN.TM2: skipped: picture of 9 × 3 pixels does not fit its data$"
contains "the summary counts the skip" "$err" "^11 members read, 11 files written, 1 skipped$"
got=$(files_beside_manifest "$scratch/names" | LC_ALL=C sort | tr '\n' ' ')
want="A000.BMP A001.BMP A001~2.BMP TITLE.BMP TITLE~2.BMP TITLE~3.BMP TITLE~4.BMP _@Z.BMP アイ.BMP ウエ.BMP ｱｲ.BMP "
[ "$got" = "$want" ] || fail "names: $got"
expect 5 "quiet still names the skip" -- "$convert" pictures --quiet --output "$scratch/names-quiet" "$scratch/names.cvm"
contains "quiet skip line" "$err" "^vessaryn-convert: D1/BROKEN.TM2: skipped"

# The gallery page: the same links and facts on every build, relative and percent-encoded; view has none.
expect 5 "pictures with a gallery" -- "$convert" pictures --gallery --quiet --output "$scratch/names-gallery" "$scratch/names.cvm"
page=$(cat "$scratch/names-gallery/index.html" 2>/dev/null)
contains "a Japanese name's link" "$page" 'href="%E3%82%A2%E3%82%A4.BMP"><img src="%E3%82%A2%E3%82%A4.BMP"'
contains "a picture's facts" "$page" '<span class="path">D2/TITLE.TM2</span><span class="facts">11 × 3 · 32-bit, blended</span>'
contains "the skipped member" "$page" '<span class="path">D1/BROKEN.TM2</span>: <span class="reason">picture of 9 × 3'
if grep -Eq '(href|src)="[^"]*\\' <<<"$page"; then fail "a backslash in a gallery link"; fi
mkdir -p "$scratch/names-no-page/index.html/inside"
expect 3 "a gallery that cannot be put in place" -- "$convert" pictures --gallery --quiet --output "$scratch/names-no-page" "$scratch/names.cvm"
contains "the page is named with the reason" "$err" "names-no-page.index\.html: cannot be put in place"
[ -f "$scratch/names-no-page/TITLE~4.BMP" ] || fail "no pictures beside the failed page"
expect 1 "view has no gallery" -- "$convert" view --gallery "$scratch/names.cvm"
contains "view has no gallery: the reason" "$err" "--gallery is for all, pictures and sounds"

# A stereo stream of 200 seconds, far more PCM than one buffer holds, comes out whole.
run "$make_sound_stream" adx 2 44100 200 "$scratch/long.adx"
run "$make_disc" --position 2 --member LONG.ADX="$scratch/long.adx" "$scratch/long.cvm"
expect 0 "a long stream" -- "$convert" sounds --output "$scratch/long" "$scratch/long.cvm"
size=$(stat -c %s "$scratch/long/LONG.WAV" 2>/dev/null || echo 0)
[ "$size" = $((44 + 275625 * 32 * 4)) ] || fail "LONG.WAV has $size bytes"
if [ -z "$runner" ] && command -v ffprobe >/dev/null; then
  seen=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$scratch/long/LONG.WAV")
  [ "${seen%%.*}" = 200 ] || fail "ffprobe LONG.WAV lasts $seen s"
fi

# Folders and images with any characters in their names.
cp "$scratch/tex.cvm" "$scratch/画像 ディスク.cvm"
expect 0 "non-ASCII names" -- "$convert" pictures --quiet --output "$scratch/出力/ä" "$scratch/画像 ディスク.cvm"
ls "$scratch/出力/ä/"*.BMP >/dev/null 2>&1 || fail "nothing written into the non-ASCII folder"

[ -d "$scratch/出力/ä" ] || fail "--output folder not made"
[ ! -e "$scratch/out" ] || fail "view made its output folder"
touch "$scratch/plain-file"
expect 1 "output that is a file" -- "$convert" view --output "$scratch/plain-file" "$scratch/tex.cvm"

# Pictures of several colour tables and mipmap levels: a default run writes the first of each, the
# same bytes as a run that writes them all, and says what it left out; list and list --json name them.
run "$make_disc" --sample variants "$scratch/variants.cvm"
expect 0 "variants left out" -- "$convert" pictures --output "$scratch/variants-first" "$scratch/variants.cvm"
contains "the line after the summary" "$err" \
  '^7 pictures hold further colour tables \(--palettes all writes them\), 6 hold mipmap levels \(--mipmaps writes them\)$'
[ "$(files_beside_manifest "$scratch/variants-first" | tr '\n' ' ')" = "CAST000.BMP CAST001.BMP CAST002.BMP CAST003.BMP CAST004.BMP CAST005.BMP FACE.BMP FACE~2.BMP MENU000.BMP MENU001.BMP TITLE.BMP " ] ||
  fail "variants left out: the files are $(ls "$scratch/variants-first" | tr '\n' ' ')"
expect 5 "every variant" -- "$convert" pictures --palettes all --mipmaps --output "$scratch/variants-all" "$scratch/variants.cvm"
contains "a table cut short is skipped alone" "$err" \
  '^vessaryn-convert: VARIANTS/CAST.TM2: picture 005: colour table 2 skipped: does not fit the picture \(3 stated, 2 fit\)$'
grep -q "hold" <<<"$err" && fail "every variant: a line says something was left out"
for file in "$scratch/variants-first"/*.BMP; do
  cmp -s "$file" "$scratch/variants-all/${file##*/}" || fail "variants: ${file##*/} differs when every variant is written"
done
[ "$(ls "$scratch/variants-all" | grep -c '\.PAL\|\.MIP')" = 25 ] || fail "every variant: $(ls "$scratch/variants-all" | tr '\n' ' ')"
[ -f "$scratch/variants-all/FACE~2.PAL3.BMP" ] && [ -f "$scratch/variants-all/FACE~2.MIP2.BMP" ] ||
  fail "the variants of FACE~2.BMP are not named after it: $(ls "$scratch/variants-all" | grep FACE | tr '\n' ' ')"
expect 0 "variants listed" -- "$convert" list "$scratch/variants.cvm"
contains "list names tables and levels" "$out" \
  $'^VARIANTS/FACE.TM2\t3,040 bytes\tTIM2, 1 picture: 64 × 64 4-bit, 4 colour tables, 3 levels\t→ FACE~2.BMP$'
expect 0 "variants listed as JSON" -- "$convert" list --json --palettes all --mipmaps "$scratch/variants.cvm"
printf '%s\n' "$out" >"$scratch/variants.json"
python3 - "$scratch/variants.json" <<'PY' 2>&1 || fail "list --json of the variants"
import json, sys
members = {m["path"]: m for m in json.load(open(sys.argv[1], encoding="utf-8"))["images"][0]["members"]}
face = members["VARIANTS/FACE.TM2"]
assert face["pictures"] == [{"width": 64, "height": 64, "depth": 4, "palettes": 4, "levels": 3}], face
assert face["files"] == ["FACE~2.BMP", "FACE~2.PAL1.BMP", "FACE~2.PAL2.BMP", "FACE~2.PAL3.BMP", "FACE~2.MIP1.BMP",
                         "FACE~2.MIP2.BMP"], face
title = members["TITLE.TM2"]["pictures"]
assert title == [{"width": 32, "height": 16, "depth": 8, "palettes": 1, "levels": 1}], title
PY

# Any number of workers gives the folder of one worker, file for file and byte for byte, with the same
# reports in the same order, the same listing and the same status: every sample disc, the gallery's
# page included, raw files and kept folders.
run "$make_disc" --sample edge-pictures "$scratch/edge.cvm"
run "$make_disc" --sample gallery "$scratch/gallery.cvm"
for c in "all:names:--gallery --format png" "all:voice:--gallery --format bmp" "pictures:tex:--gallery --format bmp" \
         "pictures:tex:--gallery --format png" "pictures:edge:--gallery --format bmp" "pictures:names:--gallery --format bmp" \
         "pictures:gallery:--gallery --format png" "sounds:bgm:--gallery" "sounds:voice:--gallery" \
         "pictures:names:--folders" "sounds:voice:--folders" "raw:names:" "raw:voice:" "list:names:--json --folders" \
         "list:voice:" "list:tex:--json" "all:variants:--palettes all --mipmaps --format png" \
         "pictures:variants:--palettes all --mipmaps --folders --only VARIANTS/* --gallery" "pictures:variants:--mipmaps" \
         "list:variants:--json --palettes all --mipmaps"; do
  IFS=: read -r mode disc options <<<"$c"
  read -ra option_words <<<"$options"
  case_name="$mode-$disc-${options// /}"
  case_name=${case_name//[^A-Za-z0-9,-]/_}  # a pattern's characters are no part of a folder's name
  one="$scratch/jobs-$case_name-1"
  output=(--output "$one")
  [ "$mode" != list ] || output=()
  run "$convert" "$mode" --jobs 1 "${option_words[@]}" "${output[@]}" "$scratch/$disc.cvm" 2>"$one.err" >"$one.out"
  one_status=$?
  for jobs in 4 15; do
    many="$scratch/jobs-$case_name-$jobs"
    output=(--output "$many")
    [ "$mode" != list ] || output=()
    run "$convert" "$mode" --jobs "$jobs" "${option_words[@]}" "${output[@]}" "$scratch/$disc.cvm" 2>"$many.err" >"$many.out"
    many_status=$?
    [ "$many_status" = "$one_status" ] || fail "$c --jobs $jobs: exit $many_status, one worker $one_status"
    [ "$mode" = list ] || diff -r "$one" "$many" >/dev/null || fail "$c --jobs $jobs: the folders differ"
    cmp -s "$one.out" "$many.out" || fail "$c --jobs $jobs: standard output differs"
    # The progress line counts the same; the reports and the summary are the same lines.
    cmp -s <(tr '\r' '\n' <"$one.err" | grep -v '^$') <(tr '\r' '\n' <"$many.err" | grep -v '^$') ||
      fail "$c --jobs $jobs: standard error differs"
  done
done
expect 1 "--jobs 0" -- "$convert" pictures --jobs 0 "$scratch/tex.cvm"
contains "--jobs 0: the reason" "$err" '--jobs needs a number of workers from 1 to 256, not "0": -j N'

# Folders whose records lie past the directory bytes read for the disc's kind (3,400 for kind 1: the
# root's sector and part of the first folder's) are said once, with their count; the walk is as before.
printf 'TIM2' >"$scratch/tiny.bin"
run "$make_disc" --member A/X.TM2="$scratch/tiny.bin" --member B/Y.TM2="$scratch/tiny.bin" \
  --member C/Z.TM2="$scratch/tiny.bin" "$scratch/past.cvm"
expect 0 "a disc with folders out of reach" -- "$convert" list "$scratch/past.cvm"
note="folders lie past the 3,400 directory bytes read for disc kind 1, so their members are never seen"
contains "the folders out of reach" "$err" "^vessaryn-convert: $scratch/past.cvm: 2 $note: B/, C/$"
[ "$(grep -c 'never seen' <<<"$err")" = 1 ] || fail "the note is not said once"
[ "$(grep -c $'\t' "$scratch/stdout")" = 1 ] || fail "the walk took more than A/X.TM2"

finish "all command-line checks passed"
