#!/usr/bin/env bash
# Converts the pictures of the sample picture disc with the native and the Windows build, as BMP and
# as PNG against two backgrounds, and checks that both write the same files, byte for byte.
#   tests/picture/compare_builds.sh NATIVE_BUILD_DIR WINDOWS_BUILD_DIR
# The disc image is made by the native build's make-disc.
source "$(dirname "${BASH_SOURCE[0]}")/../compare_setup.sh"

"$native/bin/make-disc" --sample pictures "$work/TEX.CVM"
failures=0
for run in "bmp 255,255,255" "bmp 10,200,30" "png 255,255,255" "png 0,0,0"; do
  read -r format background <<<"$run"
  name="$format-${background//,/-}"
  "$native/bin/vessaryn-convert" pictures --quiet --format "$format" --background "$background" \
    --output "$work/native-$name" "$work/TEX.CVM"
  "$root/scripts/wine-run.sh" "$windows/bin/vessaryn-convert.exe" pictures --quiet --format "$format" \
    --background "$background" --output "Z:$work/windows-$name" "Z:$work/TEX.CVM"
  count=$(find "$work/native-$name" -type f | wc -l)
  if [ "$count" -eq 0 ]; then
    echo "FAIL: $name: no files written"; failures=$((failures + 1))
  elif diff -r "$work/native-$name" "$work/windows-$name" >/dev/null; then
    echo "same files ($count) for $name"
  else
    echo "FAIL: $name: the builds differ"; diff -r "$work/native-$name" "$work/windows-$name" || true
    failures=$((failures + 1))
  fi
done
exit "$failures"
