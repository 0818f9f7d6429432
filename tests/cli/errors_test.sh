#!/usr/bin/env bash
# Every error names the path and the reason, with the exit status the README gives; a job that wrote
# nothing because its command does not fit the disc says which would.
#   errors_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

run "$make_disc" --sample pictures "$scratch/TEX.CVM"
run "$make_disc" --sample sounds "$scratch/BGM.CVM"
run "$make_disc" --sample voice "$scratch/VOICE.CVM"
run "$make_disc" --sample names "$scratch/NAMES.CVM"
run "$make_disc" --no-signature "$scratch/unsigned.cvm"
head -c 1234 /dev/zero >"$scratch/small.bin"
mkdir -p "$scratch/folder.cvm"
touch "$scratch/plain-file"

s=$scratch
mkdir -p "$s/kept"
# status | what | pattern on standard error | command arguments (after vessaryn-convert)
while IFS='|' read -r want what pattern args; do
  [ -n "$want" ] || continue
  eval "set -- $args"
  expect "$want" "$what" -- "$convert" "$@"
  contains "$what" "$err" "$pattern"
done <<EOF_CASES
1|a missing image|^vessaryn-convert: cannot open $s/missing.cvm: No such file or directory$|pictures -o "$s/never" "$s/missing.cvm"
1|a folder as an image, pointing at all|^vessaryn-convert: cannot open $s/folder.cvm: is a folder; \`vessaryn-convert all $s/folder.cvm\` converts every disc image in it$|sounds -o "$s/never" "$s/folder.cvm"
2|a size of no image|^vessaryn-convert: $s/small.bin: not one of the game's disc images: its size, 1,234 bytes, is none of the six known sizes$|pictures -o "$s/never" "$s/small.bin"
2|no signature|^vessaryn-convert: $s/unsigned.cvm: not one of the game's disc images: it does not begin with CVMH$|list "$s/unsigned.cvm"
1|an output folder under a file|^vessaryn-convert: cannot make the output folder $s/plain-file/out: Not a directory$|pictures -o "$s/plain-file/out" "$s/TEX.CVM"
2|pictures on a sound image|^vessaryn-convert: $s/BGM.CVM: this is a sound image: use \`vessaryn-convert sounds\` or \`all\`$|pictures -o "$s/hint1" "$s/BGM.CVM"
2|view on the AFS image|^vessaryn-convert: $s/VOICE.CVM: this is a sound image: use \`vessaryn-convert sounds\` or \`all\`$|view "$s/VOICE.CVM"
2|sounds on a picture image|^vessaryn-convert: $s/TEX.CVM: this is a picture image: use \`vessaryn-convert pictures\` or \`all\`$|sounds -o "$s/made/deep" "$s/TEX.CVM"
2|sounds on a picture image, into a folder that was there|this is a picture image|sounds -o "$s/kept" "$s/TEX.CVM"
2|--only matching nothing|^vessaryn-convert: $s/TEX.CVM: no member's path on the disc matches --only nothing\* or x\?: nothing taken$|pictures --gallery -o "$s/made" --only 'nothing*' --only 'x?' "$s/TEX.CVM"
2|--only matching nothing, listed|^vessaryn-convert: $s/NAMES.CVM: no member's path on the disc matches --only nothing\*: nothing taken$|list --only 'nothing*' "$s/NAMES.CVM"
2|--only matching nothing, raw|nothing taken$|raw -o "$s/made" --only 'nothing*' "$s/NAMES.CVM"
2|--only matching a file name only|^vessaryn-convert: $s/VOICE.CVM: patterns match the whole path on the disc \(AFS/1/V_0002.ADX\): did you mean --only '\*/V_0002.ADX'\?$|sounds -o "$s/made" --only V_0002.ADX "$s/VOICE.CVM"
2|--only matching a file name in a folder, listed|did you mean --only '\*/sky.tm2'\?$|list --only 'sky.tm2' "$s/TEX.CVM"
2|--only choosing only what the command does not convert|^vessaryn-convert: $s/TEX.CVM: no member that --only chose holds a picture: nothing taken$|view --only '*.TXT' "$s/TEX.CVM"
0|several images, one taking something|BGM.CVM: this is a sound image|pictures -q -o "$s/several4" "$s/TEX.CVM" "$s/BGM.CVM"
2|several images, none taking anything|VOICE.CVM: no member's path on the disc matches --only nothing|all -q -o "$s/made" --only nothing "$s/TEX.CVM" "$s/VOICE.CVM"
0|--only in the other image of all|TEX.CVM: no member's path on the disc matches --only AFS/\*|all -q -o "$s/several5" --only 'AFS/*' "$s/TEX.CVM" "$s/VOICE.CVM"
1|a pattern that cannot be read, before any image|^vessaryn-convert: --only "DATA/\[A-C": a "\[" without its "\]"; write .\\[ for the character itself$|pictures -o "$s/never" --only 'DATA/[A-C' "$s/TEX.CVM"
0|--png-compression with BMP files|^vessaryn-convert: --png-compression changes nothing in BMP files: they are not compressed$|pictures -q --png-compression small -o "$s/bmp-small" "$s/TEX.CVM"
1|a compression refused|^vessaryn-convert: --png-compression needs fast, default or small, not "best": --png-compression fast.default.small$|pictures --png-compression best --format png -o "$s/never" "$s/TEX.CVM"
0|--flac-level with WAV files|^vessaryn-convert: --flac-level changes nothing in WAV files: they are not compressed$|sounds -q --flac-level 0 -o "$s/wav-level" "$s/BGM.CVM"
1|a FLAC level refused|^vessaryn-convert: --flac-level needs a whole number from 0 .fastest. to 8 .smallest., not "9": --flac-level 0..8$|sounds --audio flac --flac-level 9 -o "$s/never" "$s/BGM.CVM"
1|a FLAC level in list|^vessaryn-convert: --flac-level is not an option of list, only of all and sounds$|list --audio flac --flac-level 0 "$s/BGM.CVM"
0|--background with PNG files|^vessaryn-convert: --background changes nothing in PNG files: they keep their alpha$|pictures -q --format png --background 0,0,0 -o "$s/png" "$s/TEX.CVM"
1|the worst of several: cannot open|cannot open $s/missing.cvm|pictures -q -o "$s/several1" "$s/TEX.CVM" "$s/missing.cvm" "$s/NAMES.CVM"
2|the worst of several: no image|small.bin: not one|pictures -q -o "$s/several2" "$s/NAMES.CVM" "$s/small.bin"
5|the worst of several: a skip|D1/BROKEN.TM2: skipped|pictures -q -o "$s/several3" "$s/TEX.CVM" "$s/NAMES.CVM"
1|an unknown option|^vessaryn-convert: .*--colour|pictures --colour red "$s/TEX.CVM"
1|no image|^vessaryn-convert: sounds: no IMAGE given|sounds -o "$s/never"
1|a value missing|^vessaryn-convert: --output needs a folder: -o DIR$|pictures "$s/TEX.CVM" -o
1|a value refused|^vessaryn-convert: --jobs needs a number of workers from 1 to 256, not "abc": -j N$|sounds --jobs abc "$s/BGM.CVM"
1|the command's help|^Run \`vessaryn-convert help sounds\` for its options\.$|sounds --jobs abc "$s/BGM.CVM"
1|a palette choice refused, naming the choices|^vessaryn-convert: --palettes needs first or all, not "some": --palettes first.all$|pictures --palettes some -o "$s/never" "$s/TEX.CVM"
1|an audio format refused, naming the choices|^vessaryn-convert: --audio needs wav, flac or ogg, not "mp3": --audio wav.flac.ogg$|sounds --audio mp3 -o "$s/never" "$s/BGM.CVM"
1|an Ogg quality refused|^vessaryn-convert: --ogg-quality needs a number from -1 .smallest. to 10 .best., at most two decimals, not "11": --ogg-quality -1..10$|sounds --audio ogg --ogg-quality 11 -o "$s/never" "$s/BGM.CVM"
1|an Ogg quality in list|^vessaryn-convert: --ogg-quality is not an option of list, only of all and sounds$|list --audio ogg --ogg-quality 5 "$s/BGM.CVM"
1|a picture format refused, naming the choices|^vessaryn-convert: --format needs bmp or png, not "gif": --format bmp.png$|list --format gif "$s/TEX.CVM"
1|a colour refused|^vessaryn-convert: --background needs a colour of three numbers from 0 to 255, not "1,2": --background R,G,B$|view --background 1,2 "$s/TEX.CVM"
1|a misspelt option|^vessaryn-convert: --ouput is not an option of pictures: did you mean --output\?$|pictures --ouput "$s/never" "$s/TEX.CVM"
1|an option of other commands|^vessaryn-convert: --format is not an option of raw, only of all, pictures, view and list$|raw --format=png -o "$s/never" "$s/TEX.CVM"
1|a misspelt command|^vessaryn-convert: unknown command pictrues: did you mean pictures\?$|pictrues "$s/TEX.CVM"
1|no command, the help of all|^Run \`vessaryn-convert --help\` for the commands, \`vessaryn-convert help COMMAND\` for a command's options\.$|pictrues "$s/TEX.CVM"
0|a format in capitals|^7 members read, 0 files written, 0 skipped$|view --format PNG "$s/TEX.CVM"
EOF_CASES
[ ! -e "$s/never" ] || fail "an output folder was made for an image that was not converted"
# A job that took no member leaves no folder it made, and the folders that were there.
[ ! -e "$s/hint1" ] && [ ! -e "$s/made" ] || fail "a job that took no member left a folder it made"
[ -d "$s/kept" ] && [ -z "$(ls -A "$s/kept")" ] || fail "a job that took no member took a folder that was there, or wrote into it"
[ -d "$s/several4/TEX" ] && [ ! -e "$s/several4/BGM" ] || fail "several images: the folders of $(ls "$s/several4" | tr '\n' ' ')"
[ -e "$s/several5/VOICE/index.html" ] && [ ! -e "$s/several5/TEX" ] || fail "all: the folders of $(ls "$s/several5" | tr '\n' ' ')"
notes=$(run "$convert" all -q --format png --background 0,0,0 -o "$s/png-all" "$s/TEX.CVM" "$s/NAMES.CVM" 2>&1 | grep -c 'keep their alpha')
[ "$notes" = 1 ] || fail "the PNG note is said $notes times for two images"

# Permissions do not stop root; the reason is the system's for everyone else.
if [ "$(id -u)" != 0 ] && [ -z "$runner" ]; then
  cp "$s/TEX.CVM" "$s/locked.cvm" && chmod 000 "$s/locked.cvm"
  err=$(run "$convert" view "$s/locked.cvm" 2>&1)
  grep -q "cannot open $s/locked.cvm: Permission denied" <<<"$err" || fail "no permission: $err"
fi

finish "all error checks passed"
