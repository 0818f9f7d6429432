#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window previewing a sample picture, with the progress dialog,
# under Wine. Uses the shell tests of a Windows build folder (default build-win).
#   tests/shell/take_screenshot.sh [BUILD_FOLDER]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build-win}" && pwd)
shot=$(mktemp --suffix=.bmp)
trap 'rm -f "$shot"' EXIT

VESSARYN_SCREENSHOT=$shot bash "$root/scripts/wine-run.sh" --display "$build/bin/shell_tests.exe" \
  --gtest_filter=Screenshot.* >/dev/null
mkdir -p "$root/docs"
# ImageMagick's own convert (another may come first on the path).
/usr/bin/convert "$shot" -strip "$root/docs/screenshot.png"
echo "wrote $root/docs/screenshot.png"
