#!/usr/bin/env bash
# The command line's usage, exit statuses, progress and summary, on images made by make-disc.
#   cli_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]   (RUNNER: scripts/wine-run.sh for the Windows build)
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
failures=0

run() { $runner "$@"; }

# expect STATUS DESCRIPTION -- COMMAND...: runs it, keeps its standard error in $err
expect() {
  local want=$1 what=$2
  shift 3
  err=$(run "$@" 2>&1 >"$scratch/stdout")
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $what: exit $got, expected $want"; echo "$err" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

# contains DESCRIPTION TEXT PATTERN
contains() {
  if ! grep -qE -- "$3" <<<"$2"; then
    echo "FAIL: $1: no match for /$3/ in:"; echo "$2" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

run "$make_disc" --sample pictures "$scratch/tex.cvm" || { echo "FAIL: make-disc"; exit 1; }
printf 'CVMH and not much else' >"$scratch/small.cvm"
run "$make_disc" --no-signature "$scratch/unsigned.cvm"

expect 0 "--help" -- "$convert" --help
contains "--help prints the usage" "$(cat "$scratch/stdout")" "usage: vessaryn-convert pictures\|sounds\|view"

expect 1 "no arguments" -- "$convert"
contains "usage error names the problem" "$err" "say pictures, sounds or view"
expect 1 "unknown command" -- "$convert" paint "$scratch/tex.cvm"
expect 1 "bad format" -- "$convert" pictures --format gif "$scratch/tex.cvm"
expect 1 "bad background" -- "$convert" pictures --background 1,2,300 "$scratch/tex.cvm"
expect 1 "background missing a value" -- "$convert" pictures --background 1,2 "$scratch/tex.cvm"
expect 1 "two images" -- "$convert" view "$scratch/tex.cvm" "$scratch/tex.cvm"
expect 1 "missing image" -- "$convert" view "$scratch/missing.cvm"
contains "missing image is named" "$err" "cannot open .*missing.cvm"

expect 2 "a file of another size" -- "$convert" view "$scratch/small.cvm"
contains "not a target" "$err" "not a conversion target"
expect 2 "a listed size without CVMH" -- "$convert" view "$scratch/unsigned.cvm"
contains "no progress before the signature test" "$err" "^0 members read"
if grep -q '(0' <<<"$err"; then echo "FAIL: progress shown for an unsigned image"; failures=$((failures + 1)); fi

expect 0 "view the sample" -- "$convert" view --output "$scratch/out" "$scratch/tex.cvm"
contains "progress counts from 0 over the kind's total" "$err" "\(00000/00072\)"
contains "summary" "$err" "members read, 0 files written"
expect 0 "quiet" -- "$convert" view --quiet "$scratch/tex.cvm"
[ -z "$err" ] || { echo "FAIL: --quiet printed: $err"; failures=$((failures + 1)); }

# On a terminal the progress line is redrawn in place and ended before the summary.
if [ -z "$runner" ] && command -v script >/dev/null; then
  tty_out=$(script -qec "'$convert' view '$scratch/tex.cvm'" /dev/null | tr '\r' '@')
  contains "redrawn progress line" "$tty_out" "@\[[#.]{30}\] \(00000/00072\) member 1@\["
  contains "summary on a line of its own" "$tty_out" "^[0-9]+ members read"
fi

# The sample's pictures in both formats: the files and their names; independent readers open them.
names="FONT000 FONT001 ICONS000 ICONS001 ICONS002 MENU000 MENU001 MENU002 SKY TITLE"
for format in bmp png; do
  ext=$(tr a-z A-Z <<<"$format")
  expect 0 "pictures as $format" -- "$convert" pictures --format "$format" --background 10,20,30 \
    --output "$scratch/$format" "$scratch/tex.cvm"
  contains "$format summary" "$err" "7 members read, 10 files written"
  got=$(cd "$scratch/$format" && ls | tr '\n' ' ')
  want=$(for n in $names; do printf '%s.%s ' "$n" "$ext"; done)
  [ "$got" = "$want" ] || { echo "FAIL: $format files: $got"; failures=$((failures + 1)); }
  if [ -z "$runner" ] && [ -x /usr/bin/identify ]; then
    for f in "$scratch/$format"/*; do
      /usr/bin/identify "$f" >/dev/null 2>&1 || { echo "FAIL: ImageMagick cannot read $f"; failures=$((failures + 1)); }
    done
  fi
  if [ -z "$runner" ] && [ "$format" = png ] && command -v pngcheck >/dev/null; then
    pngcheck -q "$scratch/png"/*.PNG >/dev/null || { echo "FAIL: pngcheck"; failures=$((failures + 1)); }
  fi
done
expect 0 "view writes nothing" -- "$convert" view --output "$scratch/view" "$scratch/tex.cvm"
[ -z "$(ls -A "$scratch/view")" ] || { echo "FAIL: view wrote files"; failures=$((failures + 1)); }

# The sample's sounds, from the ISO 9660 disc and from the AFS disc; ffprobe reads the WAV files.
run "$make_disc" --sample sounds "$scratch/bgm.cvm"
run "$make_disc" --sample voice "$scratch/voice.cvm"
expect 0 "sounds" -- "$convert" sounds --output "$scratch/wav" "$scratch/bgm.cvm"
expect 0 "sounds from the AFS archive" -- "$convert" sounds --output "$scratch/wav" "$scratch/voice.cvm"
contains "AFS progress over its entries" "$err" "\(00000/00003\)"
got=$(cd "$scratch/wav" && ls | tr '\n' ' ')
[ "$got" = "TITLE.WAV V0001.WAV V_0001.WAV V_0002.WAV " ] || { echo "FAIL: wav files: $got"; failures=$((failures + 1)); }
if [ -z "$runner" ] && command -v ffprobe >/dev/null; then
  for f in TITLE:44100,2 V0001:22050,1 V_0001:22050,1; do
    seen=$(ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 "$scratch/wav/${f%%:*}.WAV")
    [ "$seen" = "${f#*:}" ] || { echo "FAIL: ffprobe ${f%%:*}.WAV: $seen"; failures=$((failures + 1)); }
  done
fi

# Folders and images with any characters in their names.
cp "$scratch/tex.cvm" "$scratch/画像 ディスク.cvm"
expect 0 "non-ASCII names" -- "$convert" pictures --quiet --output "$scratch/出力/ä" "$scratch/画像 ディスク.cvm"
ls "$scratch/出力/ä/"*.BMP >/dev/null 2>&1 || { echo "FAIL: nothing written into the non-ASCII folder"; failures=$((failures + 1)); }

[ -d "$scratch/out" ] || { echo "FAIL: --output folder not made"; failures=$((failures + 1)); }
touch "$scratch/plain-file"
expect 1 "output that is a file" -- "$convert" view --output "$scratch/plain-file" "$scratch/tex.cvm"

[ "$failures" = 0 ] && echo "all command-line checks passed"
exit "$failures"
