#!/usr/bin/env bash
# Converts the pictures of the sample picture disc (and of the disc of colliding and Japanese names, of
# the edge-case disc, and of the disc of several colour tables and levels, every one written) with the
# native and the Windows build, as BMP and as PNG against two backgrounds (and with --png-compression fast and small), and checks that both write
# the same files under the same names, byte for byte.
#   tests/picture/compare_builds.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
# The disc image is made by the native build's make-disc.
source "$(dirname "${BASH_SOURCE[0]}")/../compare_setup.sh"

"$native/bin/make-disc" --sample pictures "$work/TEX.CVM"
# Member names that collide once they are file names, Japanese names, and one malformed picture.
"$native/bin/make-disc" --sample names "$work/NAMES.CVM"
# The cases that once came out wrong: 255 to 257 pictures in a file, 24-bit colour tables beside one
# that cannot be decoded, a pack listing one 4-bit file twice.
"$native/bin/make-disc" --sample edge-pictures "$work/EDGE.CVM"
# Pictures of several colour tables and mipmap levels, each written.
"$native/bin/make-disc" --sample variants "$work/VARIANTS.CVM"
# A job that skipped something ends with status 5; that is no failure of the comparison.
convert() { "$@" || [ $? -eq 5 ]; }
for run in "TEX bmp 255,255,255" "TEX bmp 10,200,30" "TEX png 255,255,255" "TEX png 0,0,0" \
           "NAMES bmp 255,255,255" "NAMES png 0,0,0" "EDGE bmp 10,200,30" "EDGE png 0,0,0" \
           "VARIANTS bmp 10,200,30" "VARIANTS png 0,0,0" "TEX png 0,0,0 fast" "EDGE png 0,0,0 small"; do
  read -r disc format background compression <<<"$run"
  name="$disc-$format-${background//,/-}${compression:+-$compression}"
  # The PNG settings besides libpng's own: other zlib levels and chosen row filters.
  compressed=()
  [ -z "$compression" ] || compressed=(--png-compression "$compression")
  # The disc of odd names with its gallery page too: both builds write the same page.
  gallery=()
  [ "$disc" = NAMES ] && gallery=(--gallery)
  [ "$disc" = VARIANTS ] && gallery=(--gallery --palettes all --mipmaps)
  convert "$native/bin/vessaryn-convert" pictures --quiet "${gallery[@]}" "${compressed[@]}" --format "$format" \
    --background "$background" --output "$work/native-$name" "$work/$disc.CVM"
  convert "$root/scripts/wine-run.sh" "$windows/bin/vessaryn-convert.exe" pictures --quiet "${gallery[@]}" "${compressed[@]}" \
    --format "$format" --background "$background" --output "Z:$work/windows-$name" "Z:$work/$disc.CVM"
  count=$(find "$work/native-$name" -type f | wc -l)
  if [ "$count" -eq 0 ]; then
    fail "$name: no files written"
  elif diff -r "$work/native-$name" "$work/windows-$name" >/dev/null; then
    echo "same files ($count) for $name"
  else
    fail "$name: the builds differ"
    diff -r "$work/native-$name" "$work/windows-$name" || true
  fi
done
finish "the builds wrote the same pictures"
