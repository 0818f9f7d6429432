#!/usr/bin/env bash
# Faults the command line must survive, at one worker and at 15: a SIGKILL at a random moment (the
# next job leaves every file whole and no temporary anywhere, also in the disc's folders); memory
# that cannot be had (address-space limits: fewer workers, or status 6, never an abort or a
# temporary left); names and folders the system refuses (the member is skipped, the job goes on); a
# raw member named like a temporary; members sixty folders deep; the 132-byte member that asks list and
# view for 4 G pictures.
#   faults_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]   (RUNNER: scripts/wine-run.sh for the Windows build)
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

sums() { (cd "$1" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0r md5sum); }
temporaries() { find "$1" -name '~vessaryn-*' | wc -l; }

run "$make_disc" --sample gallery "$scratch/gallery.cvm"
run "$make_disc" --sample names "$scratch/names.cvm"
floods=()
for i in $(seq 1 12); do floods+=(--picture-flood "F$i.PAK=1"); done
run "$make_disc" "${floods[@]}" "$scratch/flood.cvm"  # 12 members of 255 one-pixel pictures each

# --- A SIGKILL at a random moment, then the same job: the folder is the reference's, no temporary.
# Each case: command, image, options.
kill_cases=(
  "pictures flood.cvm -j 1"
  "pictures flood.cvm -j 15"
  "pictures gallery.cvm -j 15 --folders"
  "raw gallery.cvm -j 15"
)
if [ -z "$runner" ]; then
  for case in "${kill_cases[@]}"; do
    read -r command image options <<<"$case"
    name=$(tr ' ' '_' <<<"$case")
    reference=$scratch/reference-$name
    run "$convert" $command -q $options -o "$reference" "$scratch/$image" 2>/dev/null
    for attempt in 1 2; do
      out_dir=$scratch/killed-$name-$attempt
      "$convert" $command -q $options -o "$out_dir" "$scratch/$image" >/dev/null 2>&1 &
      pid=$!
      sleep "0.$((RANDOM % 20 + 1))"
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      run "$convert" $command -q $options -o "$out_dir" "$scratch/$image" >/dev/null 2>&1
      [ "$(temporaries "$out_dir")" = 0 ] || fail "$case, killed: temporaries left after the next job"
      [ "$(sums "$out_dir")" = "$(sums "$reference")" ] || fail "$case, killed: the next job's files differ from the reference"
      rm -rf "$out_dir"
    done
    rm -rf "$reference"
  done
fi

# --- Address-space limits: the job ends whole (fewer workers) or with status 6 and its message.
# A listing's JSON document is written as it is made: under a limit it is the whole listing or status
# 6, never an abort. A sanitizer build cannot start under such a limit at all; that build checks the rest.
run "$make_disc" --listing-flood FLOOD.OCH "$scratch/listing-flood.cvm"
if [ -z "$runner" ] && (ulimit -v 1048576 && "$convert" --version >/dev/null 2>&1); then
  run "$convert" pictures -q -o "$scratch/flood-reference" "$scratch/flood.cvm"
  "$convert" list --json "$scratch/listing-flood.cvm" >"$scratch/listing-reference.json"
  # Each case: command, image, limit in KB, workers.
  limit_cases=(
    "pictures flood.cvm 49152 15"
    "pictures flood.cvm 131072 15"
    "pictures flood.cvm 524288 4"
    "pictures flood.cvm 524288 15"
    "list listing-flood.cvm 65536 1"
    "list listing-flood.cvm 65536 15"
    "list listing-flood.cvm 98304 4"
    "list listing-flood.cvm 131072 15"
  )
  for case in "${limit_cases[@]}"; do
    read -r command image kb jobs <<<"$case"
    out_dir=$scratch/limited-$kb-$jobs
    what="$command, $((kb / 1024)) MB at -j $jobs"
    if [ "$command" = list ]; then
      err=$( (ulimit -v "$kb"; "$convert" list --json -j "$jobs" "$scratch/$image" >"$scratch/listing.json") 2>&1)
    else
      err=$( (ulimit -v "$kb"; "$convert" "$command" -q -j "$jobs" -o "$out_dir" "$scratch/$image") 2>&1 >/dev/null)
    fi
    got=$?
    case $got in
      0) if [ "$command" = list ]; then
           cmp -s "$scratch/listing.json" "$scratch/listing-reference.json" || fail "$what: not the whole listing"
         else
           [ "$(sums "$out_dir")" = "$(sums "$scratch/flood-reference")" ] || fail "$what: the files differ"
         fi ;;
      6) contains "$what: the message" "$err" "not enough memory" ;;
      *) fail "$what: status $got"; indented "$err" ;;
    esac
    [ ! -d "$out_dir" ] || [ "$(temporaries "$out_dir")" = 0 ] || fail "$what: temporaries left"
    rm -rf "$out_dir"
  done
  python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$scratch/listing-reference.json" ||
    fail "the listing's JSON document does not parse"
  expect 6 "no memory for the buffers" -- bash -c "ulimit -v 16384; exec \"$convert\" view \"$scratch/gallery.cvm\""
  contains "no memory for the buffers: the message" "$err" "not enough memory for the conversion buffers$"
fi

# --- list and view on a member that asks for 65,025 x 65,535 pictures: the member's file limit
# ends both where it ends a conversion, at once and in little memory.
limit_line="FLOOD.OCH: skipped: the rest, past 65535 files: the most one member may give"
# bash runs the command itself (with the Windows build's runner inside it), so expect adds none.
for jobs in 1 15; do
  memory_cap=true
  [ -z "$runner" ] && (ulimit -v 1048576 && "$convert" --version >/dev/null 2>&1) && memory_cap="ulimit -v 1048576"
  runner= expect 5 "view at -j $jobs" -- bash -c "$memory_cap; exec timeout 60 $runner \"$convert\" view -j $jobs \"$scratch/listing-flood.cvm\""
  contains "view at -j $jobs: the limit" "$err" "$limit_line$"
  runner= expect 0 "list at -j $jobs" -- bash -c "$memory_cap; exec timeout 60 $runner \"$convert\" list --json -j $jobs \"$scratch/listing-flood.cvm\""
  printf '%s' "$out" | python3 -c '
import json, sys
member = json.load(sys.stdin)["images"][0]["members"][0]
assert len(member["files"]) == 65535, len(member["files"])
assert member["skipped"] == [{"picture": None, "reason": "the rest, past 65535 files: the most one member may give"}], member["skipped"]
' || fail "list --json at -j $jobs: not the member's 65,535 files and the limit's skip"
done

# --- A member of 100 entries naming one TIM2 file of 65,535 pictures of 0 x 0 pixels: 6,553,500
# skips, of which view says the member's first 1,000 and counts the rest in one line, and list keeps
# as many; the same at every worker count, the totals exact.
run "$make_disc" --skip-flood SKIP.OCH=100 "$scratch/skip-flood.cvm"
for jobs in 1 15; do
  runner= expect 5 "skip flood: view at -j $jobs" -- bash -c "exec timeout 120 $runner \"$convert\" view -j $jobs \"$scratch/skip-flood.cvm\""
  said=$(grep -c 'skipped: picture of 0 × 0 pixels has none' <<<"$err")
  [ "$said" = 1000 ] || fail "skip flood: view at -j $jobs said $said skips, not 1,000"
  contains "skip flood: view at -j $jobs: the count" "$err" "… and 6,552,500 more skips in SKIP.OCH$"
  contains "skip flood: view at -j $jobs: the total" "$err" "1 member read, 0 files written, 6553500 skipped$"
  [ "$jobs" = 1 ] && view_one=$(grep -v '^(' <<<"$err") ||
    [ "$(grep -v '^(' <<<"$err")" = "$view_one" ] || fail "skip flood: view says other lines at -j 15 than at -j 1"
  runner= expect 0 "skip flood: list --json at -j $jobs" -- bash -c "exec timeout 120 $runner \"$convert\" list --json -j $jobs \"$scratch/skip-flood.cvm\""
  [ "${#out}" -lt 1000000 ] || fail "skip flood: list --json at -j $jobs wrote ${#out} bytes"
  [ "$jobs" = 1 ] && list_one=$out || [ "$out" = "$list_one" ] || fail "skip flood: list --json differs at -j 15"
  printf '%s' "$out" | python3 -c '
import json, sys
member = json.load(sys.stdin)["images"][0]["members"][0]
assert len(member["skipped"]) == 1000 and member["skipped_more"] == 6552500, (len(member["skipped"]), member.get("skipped_more"))
assert len(member["pictures"]) == 1000 and member["pictures_more"] == 6552500, (len(member["pictures"]), member.get("pictures_more"))
' || fail "list --json at -j $jobs: not 1,000 skips and pictures with the counts of the rest"
  expect 0 "skip flood: list at -j $jobs" -- "$convert" list -j "$jobs" "$scratch/skip-flood.cvm"
  contains "skip flood: list at -j $jobs" "$out" "6,553,500 pictures: 1,000 of 0 × 0 32-bit, … and 6,552,500 more"
  contains "skip flood: list at -j $jobs: the count" "$out" "; … and 6,552,500 more$"
done

# --- Names: a raw member named like a temporary keeps its bytes through two jobs, under a safe name.
printf 'member bytes' >"$scratch/member.bin"
(cd "$scratch" && run "$make_disc" --member '~vessaryn-4000000-1.tmp=member.bin' temporary-name.cvm)
for job in 1 2; do
  expect 0 "raw with a temporary's name, job $job" -- "$convert" raw -q -o "$scratch/temporary-name" "$scratch/temporary-name.cvm"
done
[ "$(cat "$scratch/temporary-name/_vessaryn-4000000-1.tmp" 2>/dev/null)" = "member bytes" ] ||
  fail "the raw member named like a temporary did not survive two jobs as _vessaryn-4000000-1.tmp"

# Names too long for the system, in a folder and in a raw name (110 and 106 two-byte characters:
# 330 and 318 bytes of UTF-8), and a path past 1,023 bytes: each member skipped with the reason,
# the others written.
if [ -z "$runner" ]; then
  long_folder=$(python3 -c 'import sys; sys.stdout.buffer.write("あ".encode("cp932") * 110)')
  long_name=$(python3 -c 'import sys; sys.stdout.buffer.write("あ".encode("cp932") * 106 + b".BIN")')
  (cd "$scratch" && run "$make_disc" --member A.TXT=member.bin --member "$long_folder/X.TXT=member.bin" \
    --member "$long_name=member.bin" --member Z.TXT=member.bin long-names.cvm)
  for jobs in 1 15; do
    expect 5 "names too long at -j $jobs" -- "$convert" raw -q -j "$jobs" -o "$scratch/long-$jobs" "$scratch/long-names.cvm"
    contains "a folder too long" "$err" "X.TXT: skipped: cannot make the folder .*: File name too long$"
    contains "a name too long" "$err" "\.BIN: skipped: cannot give its name to .*: File name too long$"
    [ "$(files_beside_manifest "$scratch/long-$jobs" | tr '\n' ' ')" = "A.TXT Z.TXT " ] || fail "names too long at -j $jobs: the other members"
  done
  # Sixty folders deep (the folders' records packed, as the walk reads them): a chain that fits is
  # written with --folders; one whose path passes 1,023 bytes skips its member with the reason.
  # Each case: image, its chain's folder names (%02d: the depth), status, the reason or "".
  deep_cases=(
    "deep-fits.cvm D%02d 0"
    "deep-long.cvm E%02dxxxxxxxxxxxxxxxxx 5 ^vessaryn-convert: E01xx.*: skipped: cannot name a file in .*: the path would be longer than 1,023 bytes$"
  )
  for case in "${deep_cases[@]}"; do
    read -r image names status reason <<<"$case"
    chain=$(for depth in $(seq 60); do printf "$names/" "$depth"; done)
    run "$make_disc" --position 0 --packed-folders --picture-flood A.PAK=1 --picture-flood "${chain}P.PAK=1" \
      --picture-flood Z.PAK=1 "$scratch/$image"
    for jobs in 1 15; do
      out_dir=$scratch/deep-$jobs
      expect "$status" "$image at -j $jobs" -- "$convert" pictures --folders -q -j "$jobs" -o "$out_dir" "$scratch/$image"
      [ "$(ls "$out_dir" | grep -c '^[AZ]...\.BMP$')" = 510 ] || fail "$image at -j $jobs: not the other members' 510 files"
      if [ -z "$reason" ]; then
        [ "$(ls "$out_dir/$chain" | grep -c '^P...\.BMP$')" = 255 ] || fail "$image at -j $jobs: not the deep member's 255 files"
      else
        contains "$image at -j $jobs: the reason" "$err" "$reason"
        [ "$(find "$out_dir" -mindepth 1 -type d | wc -l)" = 0 ] || fail "$image at -j $jobs: folders left for the skipped member"
      fi
      rm -rf "$out_dir"
    done
  done
  deep=$(python3 -c 'import sys; print(sys.argv[1] + "".join("/" + c * 200 for c in "defg"))' "$scratch")
  expect 5 "a path past 1,023 bytes" -- "$convert" raw -q -o "$deep" "$scratch/long-names.cvm"
  contains "a path past 1,023 bytes: the reason" "$err" "the path would be longer than 1,023 bytes$"
  far=$(python3 -c 'import sys; p = sys.argv[1]; p += "/" + "h" * (1000 - len(p) - 1); print(p)' "$deep")
  expect 1 "an output folder with no room for a temporary" -- "$convert" pictures -q -o "$far" "$scratch/names.cvm"
  contains "the folder's reason" "$err" "a file in it would have a path longer than 1,023 bytes$"
fi

# --- Output into a pipe whose reader has gone: the job stops as at an interrupt, status 141, no
# temporary and no page left; a listing likewise. A pipe closed before the program starts fails its
# first write; behind `| head` the job may also end before head does (status 0), never leaving a
# temporary. 300 members of 255 pictures: a progress line every 30.
if [ -z "$runner" ]; then
  many=()
  for i in $(seq 1 300); do many+=(--picture-flood "M$i.PAK=1"); done
  run "$make_disc" "${many[@]}" "$scratch/many.cvm"
  # into_closed_pipe STREAMS PROGRAM ARGUMENTS...: the status of the program whose standard output
  # (STREAMS 1) or both outputs (2) go into a pipe that nobody reads any more.
  into_closed_pipe() {
    python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
both = sys.argv[1] == "2"
print(subprocess.run(sys.argv[2:], stdout=w, stderr=w if both else subprocess.DEVNULL).returncode)' "$@"
  }
  for jobs in 1 15; do
    for command in pictures raw all; do
      out_dir=$scratch/piped-$command-$jobs
      status=$(into_closed_pipe 2 "$convert" $command -j "$jobs" -o "$out_dir" "$scratch/many.cvm")
      [ "$status" = 141 ] || fail "$command -j $jobs into a closed pipe: exit $status, expected 141"
      [ "$(temporaries "$out_dir")" = 0 ] || fail "$command -j $jobs into a closed pipe: temporaries left"
      [ -z "$(find "$out_dir" -name index.html 2>/dev/null)" ] || fail "$command -j $jobs into a closed pipe: a page after the stop"
      rm -rf "$out_dir"
      "$convert" $command -j "$jobs" -o "$out_dir" "$scratch/many.cvm" 2>&1 | head -1 >/dev/null
      status=${PIPESTATUS[0]}
      [ "$status" = 141 ] || [ "$status" = 0 ] || fail "$command -j $jobs | head: exit $status, expected 141 (or 0)"
      [ "$(temporaries "$out_dir")" = 0 ] || fail "$command -j $jobs | head: temporaries left"
      rm -rf "$out_dir"
    done
    status=$(into_closed_pipe 1 "$convert" list -j "$jobs" "$scratch/many.cvm")
    [ "$status" = 141 ] || fail "list -j $jobs into a closed pipe: exit $status, expected 141"
  done
fi

finish "all fault checks passed"
