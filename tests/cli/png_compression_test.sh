#!/usr/bin/env bash
# --png-compression through the command line, on the sample picture disc and the edge-case disc
# (direct colour, 8-bit and 4-bit palettes, odd widths): default writes the files of no option byte
# for byte; fast and small decode to the same pixels as they do (ImageMagick as the decoder), and
# their zlib streams and row filters are the ones chosen (read with Python's zlib: level 2 and 9,
# Sub on direct-colour rows, no filter on palette rows); all takes the option as pictures does.
#   png_compression_test.sh CONVERT MAKE_DISC SCRATCH
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3
runner=
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
for tool in identify python3; do
  command -v $tool >/dev/null || { echo "missing $tool"; exit 1; }
done

run "$make_disc" --sample pictures "$scratch/TEX.CVM" || fail "make-disc pictures"
run "$make_disc" --sample edge-pictures "$scratch/EDGE.CVM" || fail "make-disc edge-pictures"

# pictures DISC FOLDER [OPTIONS...]: the disc's PNG files into FOLDER (a skip, status 5, is no failure).
pictures() {
  local disc=$1 folder=$2 got=0
  shift 2
  run "$convert" pictures --quiet --format png "$@" --output "$scratch/$folder" "$scratch/$disc.CVM" || got=$?
  [ "$got" = 0 ] || [ "$got" = 5 ] || fail "pictures $* on $disc: exit $got"
}

# Each PNG file of the folders: "NAME LEVEL direct|palette FILTERS", the zlib level class (0 to 3,
# from the stream's second byte) and the row filter types used (a row of one pixel has nothing to
# its left: Sub there is no filter, as libpng writes it).
png_facts() {
  python3 - "$@" <<'EOF'
import os, struct, sys, zlib
for folder in sys.argv[1:]:
    for name in sorted(os.listdir(folder)):
        data = open(os.path.join(folder, name), "rb").read()
        at, idat = 8, b""
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            if kind == b"IHDR":
                width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            elif kind == b"IDAT":
                idat += body
            at += 12 + length
        rows = zlib.decompress(idat)
        row_bytes = 1 + (width * 4 if colour == 6 else (width * depth + 7) // 8)
        filters = {rows[r * row_bytes] for r in range(height)}
        if colour == 6 and width == 1:
            filters = {1 if f == 0 else f for f in filters}
        print(name, idat[1] >> 6, "direct" if colour == 6 else "palette", ",".join(map(str, sorted(filters))))
EOF
}
# Each PNG file of the folder: "NAME SIGNATURE", ImageMagick's digest of its decoded pixels.
pixels() { (cd "$1" && identify -format '%f %#\n' ./*.PNG); }

for disc in TEX EDGE; do
  pictures $disc "$disc-none"
  count=$(find "$scratch/$disc-none" -name '*.PNG' | wc -l)
  [ "$count" -gt 0 ] || fail "$disc: no PNG files written"
  for setting in default fast small; do
    pictures $disc "$disc-$setting" --png-compression $setting
  done
  diff -r "$scratch/$disc-none" "$scratch/$disc-default" >/dev/null || fail "$disc: default is not the files of no option"
  pixels "$scratch/$disc-none" >"$scratch/$disc-none.pixels"
  for setting in fast small; do
    pixels "$scratch/$disc-$setting" >"$scratch/$disc-$setting.pixels"
    cmp -s "$scratch/$disc-none.pixels" "$scratch/$disc-$setting.pixels" ||
      fail "$disc $setting: other pixels than the default's: $(diff "$scratch/$disc-none.pixels" "$scratch/$disc-$setting.pixels" | head -4)"
    want_level=$([ $setting = fast ] && echo 1 || echo 3)
    wrong=$(png_facts "$scratch/$disc-$setting" | awk -v level="$want_level" '
      $2 != level || ($3 == "direct" && $4 != "1") || ($3 == "palette" && $4 != "0")')
    [ -z "$wrong" ] || fail "$disc $setting: not level class $want_level, Sub on direct rows, none on palette rows:
$(head -4 <<<"$wrong")"
    echo "$disc $setting: $(wc -l <"$scratch/$disc-$setting.pixels") files, the same pixels"
  done
done
# The default's own level class (level 6), so the checks above see a change.
[ -z "$(png_facts "$scratch/TEX-default" | awk '$2 != 2')" ] || fail "default: not zlib level class 2"

run "$convert" all --quiet --no-gallery --format png --png-compression small --output "$scratch/all" \
  "$scratch/TEX.CVM" || fail "all --png-compression small: exit $?"
diff -r "$scratch/TEX-small" "$scratch/all/TEX" >/dev/null || fail "all --png-compression small: not the files of pictures"

finish "--png-compression: default as before, fast and small the same pixels"
