#!/usr/bin/env bash
# The gallery in a real browser: headless Chromium opens the pages --gallery writes and checks them
# as a user sees them (gallery_check.js), including the time a page of 2,000 pictures takes to open.
#   gallery_test.sh CONVERT MAKE_DISC SCRATCH
set -uo pipefail

convert=$1 make_disc=$2 scratch=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"

chromium=$(command -v chromium || command -v chromium-browser || command -v google-chrome || true)
[ -n "$chromium" ] || { echo "FAIL: no chromium on PATH (scripts/install-deps.sh installs it)"; exit 1; }
command -v node >/dev/null || { echo "FAIL: no node on PATH (scripts/install-deps.sh installs it)"; exit 1; }

# convert STATUS FOLDER ARGUMENTS...: a job with --gallery that must end with STATUS and leave a page.
convert() {
  local want=$1 folder=$2
  shift 2
  "$convert" "$@" --gallery --quiet --output "$scratch/$folder" 2>"$scratch/$folder.err"
  local got=$?
  [ "$got" = "$want" ] || { fail "$folder: exit $got, expected $want"; sed 's/^/    /' "$scratch/$folder.err"; }
  [ -s "$scratch/$folder/index.html" ] || fail "$folder: no index.html"
  # Nothing is fetched from outside: every link and source is relative.
  if grep -Eq '(src|href)="([a-z]+:|//)' "$scratch/$folder/index.html"; then fail "$folder: a link leaves the folder"; fi
}

# browse FOLDER SETTINGS: the checks in FOLDER's page; every line must be "ok" or a figure.
browse() {
  local out
  out=$(node "$here/browser_check.mjs" "$chromium" "$scratch/$1/index.html" "$here/gallery_check.js" "$2" \
        "$scratch/profile-$1-$RANDOM")
  echo "$out" | sed "s|^|  $1: |"
  grep -q '^ok ' <<<"$out" || fail "$1: no check ran"
  if grep -qv -e '^ok ' -e '^figure ' <<<"$out"; then fail "$1: the browser found faults"; fi
}

"$make_disc" --sample gallery "$scratch/gallery.cvm"
"$make_disc" --sample names "$scratch/names.cvm"
"$make_disc" --sample sounds "$scratch/bgm.cvm"
"$make_disc" --sample voice "$scratch/voice.cvm"
convert 5 gallery pictures --format png "$scratch/gallery.cvm"
convert 5 names pictures "$scratch/names.cvm"
convert 0 bgm sounds "$scratch/bgm.cvm"
convert 0 voice sounds "$scratch/voice.cvm"
convert 0 bgm-flac sounds --audio flac "$scratch/bgm.cvm"
# The page lists each file of the folder once.
for listed in "gallery:.PNG:<figure class=\"card\"" "names:.BMP:<figure class=\"card\"" "bgm:.WAV:<audio " "voice:.WAV:<audio " \
  "bgm-flac:.FLAC:<audio "; do
  IFS=: read -r folder extension mark <<<"$listed"
  files=$(find "$scratch/$folder" -name "*$extension" | wc -l)
  cards=$(grep -o "$mark" "$scratch/$folder/index.html" | wc -l)
  [ "$files" -gt 0 ] && [ "$files" = "$cards" ] || fail "$folder: $files files, $cards on the page"
done
grep -q 'EVENT/BROKEN.TM2</span>: <span class="reason">picture of 9 × 3 pixels does not fit its data' \
  "$scratch/gallery/index.html" || fail "gallery: the skipped member is not listed with its reason"

# A picture's colour tables and mipmap levels on its card, and in the viewer one after another.
"$make_disc" --sample variants "$scratch/variants.cvm"
convert 5 variants pictures --palettes all --mipmaps --format png "$scratch/variants.cvm"
for file in "$scratch/variants"/*.PNG; do
  grep -q "=\"${file##*/}\"" "$scratch/variants/index.html" || fail "variants: ${file##*/} is not on the page"
done
browse variants '{"mode": "check", "variants": {"path": "VARIANTS/FACE.TM2", "size": [64, 64], "tables": 4,
  "levels": [[32, 32], [16, 16]]}}'

browse gallery '{"mode": "timing"}'
browse gallery '{"mode": "check", "filter": {"word": "BG07", "narrower": "bg07 014"}, "kinds": ["8-bit", "4-bit", "skipped"], "odd": [
  {"name": "_script__&amp'"'"'X.PNG", "path": "EVENT/_script__&amp'"'"'X.TM2", "find": "script"},
  {"name": "タイトル画面.PNG", "path": "EVENT/タイトル画面.TM2", "find": "画面"},
  {"name": "MY PICTURE.PNG", "path": "EVENT/MY PICTURE.TM2", "find": "my pic"}]}'
browse names '{"mode": "check", "filter": {"word": "TITLE", "narrower": "d2/title"}, "odd": [
  {"name": "アイ.BMP", "path": "アイ.TM2", "find": "アイ"}, {"name": "TITLE~4.BMP", "path": "D2/TITLE.TM2", "find": "~4"}],
  "pixel": {"path": "TITLE.TM2", "least": 64}}'
browse bgm '{"mode": "check", "filter": {"word": "ADX", "narrower": "title.adx"}, "kinds": ["sound"]}'
# A phone's screen, 360 px wide: pictures, the skip line and the viewer; sound players.
browse names '{"mode": "check", "width": 360, "pixel": {"path": "TITLE.TM2", "least": 64}}'
browse bgm '{"mode": "check", "width": 360}'
browse voice '{"mode": "check"}'
browse bgm-flac '{"mode": "check"}'

# `all` writes the galleries unasked: a page per image and a top page linking them; --no-gallery none.
mkdir -p "$scratch/sample"
"$make_disc" --sample pictures "$scratch/sample/TEX.CVM"
cp "$scratch/bgm.cvm" "$scratch/sample/BGM.CVM"
cp "$scratch/voice.cvm" "$scratch/sample/VOICE.CVM"
"$convert" all --quiet --output "$scratch/all" "$scratch/sample" 2>"$scratch/all.err" || fail "all: exit $?"
for image in TEX:10:0 BGM:0:2 VOICE:0:2; do
  IFS=: read -r name pictures sounds <<<"$image"
  grep -q "<a href=\"$name/index.html\">$name.CVM</a> <span class=\"muted\">$pictures pictures\? · $sounds sounds\? ·" \
    "$scratch/all/index.html" || fail "all: the top page's link to $name"
done
# Each image's page links back to the top page; a page of one image alone has no such link.
for name in TEX BGM VOICE; do
  grep -q '<a class="up" href="../index.html">' "$scratch/all/$name/index.html" || fail "all: $name's page has no link to the top page"
done
if grep -q 'class="up"' "$scratch/gallery/index.html"; then fail "gallery: a link to a top page there is not"; fi
browse all/TEX '{"mode": "check"}'
browse all/BGM '{"mode": "check"}'
browse all/VOICE '{"mode": "check"}'
"$convert" all --quiet --no-gallery --output "$scratch/all-none" "$scratch/sample" || fail "all --no-gallery: exit $?"
[ -z "$(find "$scratch/all-none" -name index.html)" ] || fail "all --no-gallery wrote a page"

finish "all gallery checks passed"
