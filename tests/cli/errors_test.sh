#!/usr/bin/env bash
# Every error names the path and the reason, with the exit status the README gives; a job that wrote
# nothing because its command does not fit the disc says which would.
#   errors_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
failures=0
run() { $runner "$@"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run "$make_disc" --sample pictures "$scratch/TEX.CVM"
run "$make_disc" --sample sounds "$scratch/BGM.CVM"
run "$make_disc" --sample voice "$scratch/VOICE.CVM"
run "$make_disc" --sample names "$scratch/NAMES.CVM"
run "$make_disc" --no-signature "$scratch/unsigned.cvm"
head -c 1234 /dev/zero >"$scratch/small.bin"
mkdir -p "$scratch/folder.cvm"
touch "$scratch/plain-file"

s=$scratch
# status | what | pattern on standard error | command arguments (after vessaryn-convert)
while IFS='|' read -r want what pattern args; do
  [ -n "$want" ] || continue
  eval "set -- $args"
  run "$convert" "$@" 2>"$s/stderr" >/dev/null
  got=$?
  err=$(tr -d '\r' <"$s/stderr")
  [ "$got" = "$want" ] || { fail "$what: exit $got, expected $want"; echo "$err" | sed 's/^/    /'; }
  grep -qE -- "$pattern" <<<"$err" || { fail "$what: no /$pattern/ in:"; echo "$err" | sed 's/^/    /'; }
done <<EOF_CASES
1|a missing image|^vessaryn-convert: cannot open $s/missing.cvm: No such file or directory$|pictures -o "$s/never" "$s/missing.cvm"
1|a folder as an image|^vessaryn-convert: cannot open $s/folder.cvm: is a folder$|sounds -o "$s/never" "$s/folder.cvm"
2|a size of no image|^vessaryn-convert: $s/small.bin: not one of the game's disc images: its size, 1,234 bytes, is none of the six known sizes$|pictures -o "$s/never" "$s/small.bin"
2|no signature|^vessaryn-convert: $s/unsigned.cvm: not one of the game's disc images: it does not begin with CVMH$|list "$s/unsigned.cvm"
1|an output folder under a file|^vessaryn-convert: cannot make the output folder $s/plain-file/out: Not a directory$|pictures -o "$s/plain-file/out" "$s/TEX.CVM"
0|pictures on a sound image|^vessaryn-convert: $s/BGM.CVM: this is a sound image: use \`vessaryn-convert sounds\` or \`all\`$|pictures -o "$s/hint1" "$s/BGM.CVM"
0|view on the AFS image|^vessaryn-convert: $s/VOICE.CVM: this is a sound image: use \`vessaryn-convert sounds\` or \`all\`$|view "$s/VOICE.CVM"
0|sounds on a picture image|^vessaryn-convert: $s/TEX.CVM: this is a picture image: use \`vessaryn-convert pictures\` or \`all\`$|sounds -o "$s/hint2" "$s/TEX.CVM"
1|the worst of several: cannot open|cannot open $s/missing.cvm|pictures -q -o "$s/several1" "$s/TEX.CVM" "$s/missing.cvm" "$s/NAMES.CVM"
2|the worst of several: no image|small.bin: not one|pictures -q -o "$s/several2" "$s/NAMES.CVM" "$s/small.bin"
5|the worst of several: a skip|D1/BROKEN.TM2: skipped|pictures -q -o "$s/several3" "$s/TEX.CVM" "$s/NAMES.CVM"
1|an unknown option|^vessaryn-convert: .*--colour|pictures --colour red "$s/TEX.CVM"
1|no image|^vessaryn-convert: sounds: no IMAGE given|sounds -o "$s/never"
1|a value missing|^vessaryn-convert: --output needs a folder: -o DIR$|pictures "$s/TEX.CVM" -o
1|a value refused|^vessaryn-convert: --jobs needs a number of workers from 1 to 256, not "abc": -j N$|sounds --jobs abc "$s/BGM.CVM"
1|the command's help|^Run \`vessaryn-convert help sounds\` for its options\.$|sounds --jobs abc "$s/BGM.CVM"
1|a colour refused|^vessaryn-convert: --background needs a colour of three numbers from 0 to 255, not "1,2": --background R,G,B$|view --background 1,2 "$s/TEX.CVM"
1|a misspelt option|^vessaryn-convert: --ouput is not an option of pictures: did you mean --output\?$|pictures --ouput "$s/never" "$s/TEX.CVM"
1|an option of other commands|^vessaryn-convert: --format is not an option of raw, only of all, pictures, view and list$|raw --format=png -o "$s/never" "$s/TEX.CVM"
1|a misspelt command|^vessaryn-convert: unknown command pictrues: did you mean pictures\?$|pictrues "$s/TEX.CVM"
1|no command, the help of all|^Run \`vessaryn-convert --help\` for the commands, \`vessaryn-convert help COMMAND\` for a command's options\.$|pictrues "$s/TEX.CVM"
0|a format in capitals|^7 members read, 0 files written, 0 skipped$|view --format PNG "$s/TEX.CVM"
EOF_CASES
[ ! -e "$s/never" ] || fail "an output folder was made for an image that was not converted"
[ -d "$s/hint1" ] && [ -z "$(ls -A "$s/hint1")" ] || fail "pictures on a sound image wrote files"

# Permissions do not stop root; the reason is the system's for everyone else.
if [ "$(id -u)" != 0 ] && [ -z "$runner" ]; then
  cp "$s/TEX.CVM" "$s/locked.cvm" && chmod 000 "$s/locked.cvm"
  err=$(run "$convert" view "$s/locked.cvm" 2>&1)
  grep -q "cannot open $s/locked.cvm: Permission denied" <<<"$err" || fail "no permission: $err"
fi

[ "$failures" = 0 ] && echo "all error checks passed"
exit "$failures"
