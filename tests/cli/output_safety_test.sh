#!/usr/bin/env bash
# The output folder is safe from the disc and from what lies in it: links are replaced, never written
# through; a failed or interrupted write leaves earlier files whole and no file in part; two jobs into
# one folder give whole files; an image that is not a regular file is refused at once; hostile discs
# end soon, the member named as skipped.
#   output_safety_test.sh CONVERT MAKE_DISC MAKE_SOUND_STREAM SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 make_stream=$3 scratch=$4 runner=${5:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# Every file of a folder, with its checksum, in name order.
sums() { (cd "$1" && find . -type f | sort | xargs -r md5sum); }
temporaries() { find "$1" -name '~vessaryn-*' | wc -l; }

# stop_once_writing FOLDER ERRORS COMMAND...: runs COMMAND in the background, its standard error into
# ERRORS, and interrupts it once it has written into FOLDER (by then the handler is in place: a signal
# before it ends the process at once); its status in $status.
stop_once_writing() {
  local folder=$1 errors=$2 pid
  shift 2
  "$@" 2>"$errors" &
  pid=$!
  for _ in $(seq 250); do
    [ -n "$(ls -A "$folder")" ] && break
    sleep 0.02
  done
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
}

run "$make_disc" --sample pictures "$scratch/tex.cvm" || { echo "FAIL: make-disc"; exit 1; }
expect 0 "reference pictures" -- "$convert" pictures --quiet --output "$scratch/reference" "$scratch/tex.cvm"

# Links planted under output names: the files they lead to stay as they were; the outputs land as
# regular files in the folder, a dangling link's target is not created. Hard links are POSIX only here.
links="$scratch/links"
mkdir -p "$links"
echo victim >"$scratch/victim"
echo other >"$scratch/other"
ln -s "$scratch/victim" "$links/TITLE.BMP"
ln -s "$scratch/missing-target" "$links/SKY.BMP"
ln "$scratch/other" "$links/MENU000.BMP"
expect 0 "pictures into a folder with planted links" -- "$convert" pictures --quiet --output "$links" "$scratch/tex.cvm"
[ "$(cat "$scratch/victim")" = victim ] || fail "the symbolic link's target was written"
[ "$(cat "$scratch/other")" = other ] || fail "the hard link's other name was written"
[ -e "$scratch/missing-target" ] && fail "the dangling link's target was created"
for f in TITLE.BMP SKY.BMP MENU000.BMP; do
  { [ -f "$links/$f" ] && [ ! -L "$links/$f" ]; } || fail "$f is not a regular file"
done
[ "$(sums "$links")" = "$(sums "$scratch/reference")" ] || fail "the files beside the links differ from the reference"

# An image that is not a regular file: refused at once, with the reason.
if [ -z "$runner" ]; then
  mkfifo "$scratch/fifo.cvm"
  expect 1 "a FIFO as the image" -- timeout 10 "$convert" view "$scratch/fifo.cvm"
  grep -q "fifo.cvm: is not a regular file" <<<"$err" || fail "FIFO reason: $err"
  expect 1 "a device as the image" -- "$convert" view /dev/zero
  grep -q "is not a regular file" <<<"$err" || fail "device reason: $err"
fi
# all over a folder: a FIFO, a device and a link that leads nowhere are each passed over with a
# note; a link to an image is taken as the image; a subfolder is not searched.
if [ -z "$runner" ]; then
  special="$scratch/special"
  mkdir -p "$special/SUB"
  cp "$scratch/tex.cvm" "$special/TEX.CVM"
  ln -s TEX.CVM "$special/LINK.CVM"
  ln -s nowhere "$special/DANGLING.CVM"
  ln -s /dev/null "$special/NULL.CVM"
  mkfifo "$special/PIPE.CVM"
  expect 0 "all over a folder of special files" -- timeout 60 "$convert" all --quiet --output "$scratch/special-out" "$special"
  contains "a link that leads nowhere" "$err" "DANGLING.CVM: passed over: a link that leads nowhere$"
  contains "a FIFO" "$err" "PIPE.CVM: passed over: a FIFO$"
  contains "a device" "$err" "NULL.CVM: passed over: a device$"
  [ "$(grep -c "passed over" <<<"$err")" = 3 ] || fail "all over special files said: $err"
  [ "$(ls "$scratch/special-out" | tr '\n' ' ')" = "LINK TEX index.html " ] ||
    fail "all over special files made: $(ls "$scratch/special-out")"
fi
mkdir -p "$scratch/folder.cvm"
expect 1 "a folder as the image" -- "$convert" view "$scratch/folder.cvm"
grep -q "folder.cvm: is a folder" <<<"$err" || fail "folder reason: $err"
expect 1 "a missing image" -- "$convert" view "$scratch/missing.cvm"
grep -q "missing.cvm: No such file or directory" <<<"$err" || fail "missing reason: $err"

# A slower job for the interrupt and the concurrent jobs: twelve ADX streams of 100 s (17.6 MB of WAV
# each), on a disc of kind 0; three of them for the full file system.
stream="$scratch/long.adx"
run "$make_stream" adx 2 44100 100 "$stream" || { echo "FAIL: make-sound-stream"; exit 1; }
members=()
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do members+=(--member "BGM/S$i.ADX=$stream"); done
run "$make_disc" --position 0 "${members[@]}" "$scratch/long.cvm"
run "$make_disc" --position 0 "${members[@]:0:6}" "$scratch/three.cvm"
expect 0 "reference sounds" -- "$convert" sounds --quiet --output "$scratch/long-reference" "$scratch/long.cvm"
[ "$(files_beside_manifest "$scratch/long-reference" | wc -l)" = 12 ] || fail "the reference sounds: $(ls "$scratch/long-reference")"
echo earlier >"$scratch/earlier"

# Two jobs into one folder at once: every file whole, from one job or the other.
both="$scratch/both"
mkdir -p "$both"
run "$convert" sounds --quiet --output "$both" "$scratch/long.cvm" 2>"$scratch/first.err" &
first=$!
run "$convert" sounds --quiet --output "$both" "$scratch/long.cvm" 2>"$scratch/second.err"
second_status=$?
wait "$first"
first_status=$?
[ "$first_status$second_status" = 00 ] || fail "two jobs: exit $first_status and $second_status"
[ "$(sums "$both")" = "$(sums "$scratch/long-reference")" ] || fail "two jobs into one folder: files differ"

# Two jobs of all into one folder at once, many rounds: both end whole, and so does every page (each
# image's and the top page, each written through a temporary of its own process).
pages="$scratch/pages"
mkdir -p "$pages"
run "$make_disc" --sample pictures "$pages/TEX.CVM"
run "$make_disc" --sample sounds "$pages/BGM.CVM"
expect 0 "the reference pages" -- "$convert" all --quiet --output "$scratch/pages-reference" "$pages"
rounds=40
[ -n "$runner" ] && rounds=4
for round in $(seq "$rounds"); do
  into="$scratch/pages-both"
  rm -rf "$into" && mkdir -p "$into"
  run "$convert" all --quiet --output "$into" "$pages" 2>"$scratch/pages-first.err" &
  first=$!
  run "$convert" all --quiet --output "$into" "$pages" 2>"$scratch/pages-second.err"
  second_status=$?
  wait "$first"
  first_status=$?
  if [ "$first_status$second_status" != 00 ]; then
    fail "two jobs of all, round $round: exit $first_status and $second_status: $(cat "$scratch/pages-first.err" "$scratch/pages-second.err")"
    break
  fi
  if [ "$(sums "$into")" != "$(sums "$scratch/pages-reference")" ]; then
    fail "two jobs of all, round $round: the files or pages differ"
    break
  fi
done

if [ -z "$runner" ]; then
  # An interrupt at any moment: earlier files stay whole, no file is left in part under its name, and
  # the file being written goes with the process.
  for delay in 0.05 0.15 0.3 0.45; do
    into="$scratch/interrupted"
    rm -rf "$into" && mkdir -p "$into"
    cp "$scratch/earlier" "$into/S12.WAV"
    "$convert" sounds --quiet --output "$into" "$scratch/long.cvm" 2>/dev/null &
    pid=$!
    sleep "$delay"
    kill -INT "$pid" 2>/dev/null
    wait "$pid"
    [ "$(temporaries "$into")" = 0 ] || fail "interrupt after ${delay}s left a temporary file"
    for f in "$into"/*.WAV; do
      name=$(basename "$f")
      if [ "$name" = S12.WAV ] && cmp -s "$f" "$scratch/earlier"; then continue; fi
      cmp -s "$f" "$scratch/long-reference/$name" || fail "interrupt after ${delay}s: $name is not whole"
    done
  done

  # An interrupt stops the job as the stop button does: status 130, and the summary says how far it got.
  into="$scratch/interrupted-summary"
  rm -rf "$into" && mkdir -p "$into"
  stop_once_writing "$into" "$scratch/interrupt.err" "$convert" sounds --jobs 4 --output "$into" "$scratch/long.cvm"
  [ "$(temporaries "$into")" = 0 ] || fail "an interrupt of four workers left a temporary file"
  if [ "$status" = 130 ] && grep -Eq "members? read" "$scratch/interrupt.err"; then
    grep -q "long.cvm: stopped by an interrupt" "$scratch/interrupt.err" || fail "interrupt: $(cat "$scratch/interrupt.err")"
    written=$(tr '\r' '\n' <"$scratch/interrupt.err" | sed -n 's/.* read, \([0-9]*\) files\{0,1\} written.*/\1/p')
    [ "$written" = "$(ls "$into" | wc -l)" ] || fail "interrupt: the summary says $written files, the folder has $(ls "$into")"
  elif [ "$status" != 0 ]; then
    fail "interrupt: exit $status"
  fi

  # A temporary file left by a process that has gone (a crash) is removed by the next job there;
  # another program's file of a like name is not.
  into="$scratch/stale"
  mkdir -p "$into"
  echo stale >"$into/~vessaryn-4000000000-1.tmp"
  echo mine >"$into/~vessaryn-notes.txt"
  expect 0 "a job in a folder with a stale temporary file" -- "$convert" pictures --quiet --output "$into" "$scratch/tex.cvm"
  [ -e "$into/~vessaryn-4000000000-1.tmp" ] && fail "the stale temporary file stayed"
  [ -e "$into/~vessaryn-notes.txt" ] || fail "a file that only looks like ours was removed"

  # A write that fails on a full file system: status 3, the earlier files of a first job whole, nothing
  # else left. The folder is a small tmpfs in a mount namespace of this test's own.
  if unshare -rm true 2>/dev/null; then
    unshare -rm bash -c '
      set -u
      convert=$1 scratch=$2 small=$2/small
      mkdir -p "$small" && mount -t tmpfs -o size=56m none "$small" || exit 90
      "$convert" sounds --quiet --output "$small" "$scratch/three.cvm" 2>/dev/null || exit 91
      (cd "$small" && md5sum *.WAV) >"$scratch/before"
      # Fill what is left, so that the second job cannot write a whole file.
      dd if=/dev/zero of="$small/filler" bs=1M 2>/dev/null
      "$convert" sounds --quiet --output "$small" "$scratch/three.cvm" 2>"$scratch/full.err"
      echo $? >"$scratch/full.status"
      rm "$small/filler"
      (cd "$small" && md5sum *.WAV) >"$scratch/after"
      find "$small" -name "~vessaryn-*" | wc -l >"$scratch/full.temporaries"
    ' _ "$convert" "$scratch"
    case $? in
      0) [ "$(cat "$scratch/full.status")" = 3 ] || fail "a full file system: exit $(cat "$scratch/full.status")"
         cmp -s "$scratch/before" "$scratch/after" || fail "a full file system changed earlier files"
         [ "$(cat "$scratch/full.temporaries")" = 0 ] || fail "a full file system left a temporary file" ;;
      90) echo "note: no tmpfs here; the full file system case is left out" ;;
      *) fail "a full file system: the set-up failed" ;;
    esac
  fi

  # A member that asks for more files than one member may give: exactly 65,535 come out; at the
  # limit all of them, past it the member is named as skipped.
  for entries in 257 258; do
    run "$make_disc" --picture-flood "FLOOD.PAK=$entries" "$scratch/flood.cvm"
    rm -rf "$scratch/flood"
    started=$SECONDS
    expect "$([ "$entries" = 257 ] && echo 0 || echo 5)" "a pack of $entries x 255 pictures" -- \
      "$convert" pictures --output "$scratch/flood" "$scratch/flood.cvm"
    [ "$(files_beside_manifest "$scratch/flood" | wc -l)" = 65535 ] ||
      fail "$entries x 255 pictures: $(files_beside_manifest "$scratch/flood" | wc -l) files"
    if [ "$entries" = 258 ]; then
      grep -q "FLOOD.PAK: skipped: the rest, past 65535 files: the most one member may give" <<<"$err" ||
        fail "the flooding member is not named: $(tail -2 <<<"$err")"
    fi
    [ $((SECONDS - started)) -lt 60 ] || fail "$entries x 255 pictures took $((SECONDS - started)) s"
  done
  rm -rf "$scratch/flood"

  # A stop at 15 workers, each writing a PNG picture of noise (640 x 448, 32-bit): the writes libpng
  # has in hand fail, and libpng says nothing of it, also with --quiet.
  python3 - "$scratch/noise.tm2" <<'PY'
import os, struct, sys
width, height = 640, 448
pixels = os.urandom(4 * width * height)
head = b"TIM2" + bytes([4, 0]) + struct.pack("<H", 1) + bytes(8)  # version 4, one picture
# total, colour table and image sizes, header size, colours, mipmaps, table format and type, image type 3 (32-bit)
picture = struct.pack("<IIIHHBBBBHH", 48 + len(pixels), 0, len(pixels), 48, 0, 1, 0, 0, 3, width, height) + bytes(24)
open(sys.argv[1], "wb").write(head + picture + pixels)
PY
  members=()
  for i in $(seq 40); do members+=(--member "N$i.TM2=$scratch/noise.tm2"); done
  run "$make_disc" --position 0 "${members[@]}" "$scratch/noise.cvm"
  for quiet in --quiet ""; do
    into="$scratch/png-interrupted"
    rm -rf "$into" && mkdir -p "$into"
    stop_once_writing "$into" "$scratch/png.err" "$convert" pictures $quiet --format png --jobs 15 --output "$into" "$scratch/noise.cvm"
    [ "$status" = 130 ] || [ "$status" = 0 ] || fail "an interrupt of 15 PNG workers: exit $status"
    [ "$(temporaries "$into")" = 0 ] || fail "an interrupt of 15 PNG workers left a temporary file"
    grep -q libpng "$scratch/png.err" && fail "libpng spoke during a stop${quiet:+ with $quiet}: $(grep -m 2 libpng "$scratch/png.err")"
    if [ -n "$quiet" ] && [ "$status" = 130 ]; then
      [ "$(cat "$scratch/png.err")" = "vessaryn-convert: $scratch/noise.cvm: stopped by an interrupt; the files written so far stay, none is left in part" ] ||
        fail "a quiet stopped job said: $(head -3 "$scratch/png.err")"
    fi
  done

  # A flood of one-pixel pictures at 15 workers holds thousands of temporaries at once (the one
  # member's files wait for its turn): a second interrupt removes every one of them.
  run "$make_disc" --picture-flood "FLOOD.PAK=200" "$scratch/flood.cvm"
  into="$scratch/flood-interrupted"
  rm -rf "$into" && mkdir -p "$into"
  "$convert" pictures --quiet --format png --jobs 15 --output "$into" "$scratch/flood.cvm" 2>/dev/null &
  pid=$!
  for _ in $(seq 250); do
    [ "$(temporaries "$into")" -gt 1000 ] && break
    sleep 0.02
  done
  kill -INT "$pid" 2>/dev/null
  sleep 0.02
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || fail "two interrupts of 15 workers: exit $status"
  [ "$(temporaries "$into")" = 0 ] || fail "two interrupts of 15 workers left $(temporaries "$into") temporaries"

  # Two interrupts once the pictures are there, while the gallery page (21 MB) is written or about
  # to be: no temporary is left, and a page there is whole.
  expect 0 "the flood's page" -- "$convert" pictures --quiet --gallery --output "$scratch/flood-page" "$scratch/flood.cvm"
  into="$scratch/flood-page-interrupted"
  rm -rf "$into" && mkdir -p "$into"
  "$convert" pictures --quiet --gallery --output "$into" "$scratch/flood.cvm" 2>/dev/null &
  pid=$!
  pictures=$(find "$scratch/flood-page" -name '*.BMP' | wc -l)
  for _ in $(seq 500); do
    [ "$(find "$into" -name '*.BMP' | wc -l)" -ge "$pictures" ] && break
    sleep 0.02
  done
  kill -INT "$pid" 2>/dev/null
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || [ "$status" = 0 ] || fail "two interrupts while the page is written: exit $status"
  [ "$(temporaries "$into")" = 0 ] || fail "two interrupts while the page is written left $(temporaries "$into") temporaries"
  [ -e "$into/index.html.partial" ] && fail "two interrupts while the page is written left index.html.partial"
  if [ -e "$into/index.html" ]; then
    cmp -s "$into/index.html" "$scratch/flood-page/index.html" || fail "two interrupts: the page there is not whole"
  fi
  rm -rf "$scratch/flood-page" "$into"
  rm -rf "$scratch/png-interrupted" "$scratch/noise.tm2" "$scratch/noise.cvm"
  rm -rf "$scratch/flood-interrupted" "$scratch/flood.cvm"
fi

# --- Names with control characters (a file found in a folder given to `all`, an image's name): what
# is printed holds no ESC or other control byte, each written \xHH.
if [ -z "$runner" ]; then
  hostile=$scratch/hostile-names
  mkdir -p "$hostile"
  image_name=$(printf 'T\033]0;owned\007\033[2J\302\233c.CVM')
  run "$make_disc" --sample pictures "$hostile/$image_name"
  printf 'no image\n' >"$hostile/$(printf 'n\033[31mred\001.txt')"
  for command in "all -o $scratch/hostile-out $hostile" "list $hostile/$image_name" "view $hostile/$image_name" \
    "list --json $hostile/$image_name"; do
    # shellcheck disable=SC2086
    run "$convert" $command >"$scratch/printed" 2>&1
    python3 -c 'import sys
data = open(sys.argv[1], "rb").read().replace(b"\n", b"").replace(b"\t", b"")
text = data.decode("utf-8", "replace")
sys.exit(any(ord(c) < 0x20 or 0x7f <= ord(c) <= 0x9f for c in text))' "$scratch/printed" ||
      fail "$(cut -d' ' -f1-2 <<<"$command"): a control character is printed"
  done
  err=$(run "$convert" all -o "$scratch/hostile-out2" "$hostile" 2>&1)
  contains "the folder's file, escaped" "$err" 'n\\x1B\[31mred\\x01\.txt: passed over'
  contains "the image's name, escaped" "$err" 'T\\x1B\]0;owned\\x07\\x1B\[2J\\xC2\\x9Bc\.CVM: '
  json=$(run "$convert" list --json "$hostile/$image_name")
  python3 -c 'import json, sys; p = json.loads(sys.argv[1])["images"][0]["path"]; assert p.endswith("T\x1b]0;owned\x07\x1b[2J\x9bc.CVM"), p' \
    "$json" || fail "list --json: the image's name is not the name"
fi

finish "all output safety checks passed"
