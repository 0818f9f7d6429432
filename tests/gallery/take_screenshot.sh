#!/usr/bin/env bash
# Takes docs/gallery.png: the gallery of the sample picture disc as PNG files, in headless Chromium,
# with a picture open in the viewer over the grid. Uses a native build folder (default build).
#   tests/gallery/take_screenshot.sh [BUILD_FOLDER]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bin/make-disc" --sample pictures "$work/TEX.CVM"
"$build/bin/vessaryn-convert" pictures --format png --gallery --quiet --output "$work/out" "$work/TEX.CVM"
# The viewer open at 4× on a translucent picture, the grid around it: its checkerboard shows through.
cat >"$work/pose.js" <<'POSE'
(async function () {
  const card = Array.from(document.querySelectorAll('.card')).find(function (c) {
    return c.querySelector('.name').textContent === 'MENU002.PNG';
  });
  card.querySelector('a').click();
  const image = document.querySelector('#viewer img');
  await new Promise(function (resolve) {
    image.addEventListener('load', function () { setTimeout(resolve, 0); }, { once: true });
  });
  document.querySelector('#viewer [data-zoom="4"]').click();
  await new Promise(function (resolve) { setTimeout(resolve, 300); });
  return 'posed';
})()
POSE
mkdir -p "$root/docs"
node "$root/tests/gallery/browser_check.mjs" "$(command -v chromium)" "$work/out/index.html" "$work/pose.js" '{}' \
  "$work/profile" "$work/shot.png"
/usr/bin/convert "$work/shot.png" -strip "$root/docs/gallery.png"
echo "wrote $root/docs/gallery.png"
