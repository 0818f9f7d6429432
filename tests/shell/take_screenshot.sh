#!/usr/bin/env bash
# Takes the Windows program's pictures under Wine: docs/screenshot.png (the main window previewing a
# sample picture, with the progress dialog), docs/convert-all.png (すべて変換... under way on the three
# sample discs) and docs/convert-all-end.png (its end box). Uses the shell tests of a Windows build
# folder (default build-win).
#   tests/shell/take_screenshot.sh [BUILD_FOLDER]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build-win}" && pwd)
shots=$(mktemp -d)
shot=$shots/screenshot.bmp
trap 'rm -rf "$shots"' EXIT

VESSARYN_SCREENSHOT=$shot bash "$root/scripts/wine-run.sh" --display "$build/bin/shell_tests.exe" \
  --gtest_filter=Screenshot.* >/dev/null
mkdir -p "$root/docs"
# ImageMagick's own convert (another may come first on the path).
for name in screenshot convert-all convert-all-end; do
  /usr/bin/convert "$shots/$name.bmp" -strip "$root/docs/$name.png"
  echo "wrote $root/docs/$name.png"
done
