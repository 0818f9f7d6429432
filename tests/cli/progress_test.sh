#!/usr/bin/env bash
# The progress on the sample discs, at one worker and at several: its total is the disc's member
# count (isoinfo counts an ISO 9660 disc's files, the AFS header its entries), --only's choice
# counted; on a pipe, today's lines; on a terminal, a last line of N/N that names a member.
#   progress_test.sh CONVERT MAKE_DISC SCRATCH [RUNNER]
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3 runner=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

# members DISC [FOLDER]: the disc's members (under FOLDER, e.g. /DATA/), one path a line as the
# disc names them: by isoinfo behind the 3-sector header, or "AFS/N" for each AFS entry.
members() {
  local disc=$1 folder=${2:-/}
  if [ "$(stat -c %s "$disc")" = 421693440 ]; then  # disc kind 3
    python3 -c 'import struct,sys
f=open(sys.argv[1],"rb"); f.seek(49152+4); n=struct.unpack("<H",f.read(2))[0]
print("\n".join("AFS/%d" % i for i in range(n)))' "$disc"
    return
  fi
  dd if="$disc" of="$scratch/volume.iso" bs=2048 skip=3 conv=sparse status=none
  isoinfo -R -f -i "$scratch/volume.iso" 2>/dev/null | grep '\.' | grep "^$folder" | sed 's|^/||; s|;1$||'
}

# check_pipe WHAT COUNT: every progress line of $err is today's "(NNNNN/TOTAL) member K" with the
# count as total, one for each member here (fewer than ten), the last "(COUNT-1/COUNT) member COUNT".
check_pipe() {
  local what=$1 count=$2 lines want
  lines=$(grep '^(' <<<"$err")
  want=$(for ((i = 0; i < count; i++)); do printf '(%05d/%05d) member %d\n' "$i" "$count" $((i + 1)); done)
  [ "$lines" = "$want" ] || { fail "$what: the progress lines are not 0 to $((count - 1)) of $count"; indented "$lines"; }
}

command -v isoinfo >/dev/null || { echo "isoinfo is missing: skipped"; exit 0; }
for sample in pictures sounds voice; do
  run "$make_disc" --sample "$sample" "$scratch/$sample.cvm"
  count=$(members "$scratch/$sample.cvm" | wc -l)
  [ "$count" -gt 0 ] || fail "$sample: no members counted"
  for jobs in 1 4; do
    expect 0 "$sample at --jobs $jobs" -- "$convert" all --no-gallery --jobs "$jobs" -o "$scratch/$sample-$jobs" "$scratch/$sample.cvm"
    check_pipe "$sample at --jobs $jobs" "$count"
    # On a terminal the last line reads N/N with a full bar and names a member of the disc.
    if [ -z "$runner" ] && command -v script >/dev/null; then
      tty_out=$(script -qec "'$convert' all --no-gallery --jobs $jobs -o '$scratch/$sample-tty-$jobs' '$scratch/$sample.cvm'" /dev/null)
      last=$(tr '\r' '\n' <<<"$tty_out" | grep '^\[' | tail -n1 | sed 's/ *$//')
      want=$(printf '(%05d/%05d)' "$count" "$count")
      case "$last" in
        "[##############################] $want "*) ;;
        *) fail "$sample at --jobs $jobs: the last terminal line is not $want with a full bar: $last" ;;
      esac
      # An AFS entry is named "AFS/N/NAME": its number is what the header gives.
      named=$(sed -E 's|^[^)]*\) ||; s|^(AFS/[0-9]+)/.*|\1|' <<<"$last")
      members "$scratch/$sample.cvm" | grep -qxF -- "$named" ||
        fail "$sample at --jobs $jobs: the last terminal line names no member: $named"
    fi
  done
done

# --only: the total is the members chosen.
chosen=$(members "$scratch/pictures.cvm" /DATA/ | wc -l)
for jobs in 1 4; do
  expect 0 "--only at --jobs $jobs" -- "$convert" pictures --only 'DATA/*' --jobs "$jobs" -o "$scratch/only-$jobs" "$scratch/pictures.cvm"
  check_pipe "--only at --jobs $jobs" "$chosen"
done
finish "progress counts the members the job takes"
