#!/usr/bin/env bash
# The disc builder against a real ISO 9660 reader: isoinfo lists the volume behind the 3-sector header.
#   iso_listing_test.sh MAKE_DISC SCRATCH
set -euo pipefail

make_disc=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
printf 'title' >"$scratch/title.bin"
printf 'sound' >"$scratch/bgm.bin"
"$make_disc" --member TITLE.TM2="$scratch/title.bin" --member SE/BGM01.ADX="$scratch/bgm.bin" \
  --member SE/BGM02.ADX="$scratch/bgm.bin" --member MENU/ICON.TM2="$scratch/title.bin" "$scratch/disc.cvm"
dd if="$scratch/disc.cvm" of="$scratch/volume.iso" bs=2048 skip=3 conv=sparse status=none

listing=$(isoinfo -l -i "$scratch/volume.iso")
files=$(isoinfo -f -i "$scratch/volume.iso" | sort | tr '\n' ' ')
expected="/MENU /MENU/ICON.TM2;1 /SE /SE/BGM01.ADX;1 /SE/BGM02.ADX;1 /TITLE.TM2;1 "
if [ "$files" != "$expected" ]; then
  fail "isoinfo -f lists: $files"
  echo "expected:               $expected"
fi
# The data behind a record is the member's: read it back through isoinfo.
got=$(isoinfo -i "$scratch/volume.iso" -x '/SE/BGM02.ADX;1')
[ "$got" = sound ] || fail "extracted '$got'"
grep -q 'Directory listing of /SE/' <<<"$listing" || { fail "no /SE listing"; indented "$listing"; }
finish "isoinfo agrees with the disc builder"
