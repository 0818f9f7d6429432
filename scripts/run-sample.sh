#!/usr/bin/env bash
# The main job on the built-in sample disc images: installs what is missing, builds, then converts the
# sample picture disc and the sample sound discs (ISO 9660 and AFS) with one `all`, into
# sample-output/<disc>/, and the pictures once more as PNG (which keep their alpha); then a disc of
# pictures with several colour tables and mipmap levels, every one of them written, into
# sample-output/variants/; then a disc of looping music (sample/music/MUSIC.CVM), its loops heard as the
# game plays them: rendered twice over with a fade as WAV, as FLAC and Ogg Vorbis files with their loop
# and soundtrack tags, and as intro, loop and outro, into sample-output/music/.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# step TEXT: says the step that starts now.
step() { echo "== $*"; }

step "1/3 installing what the build needs and is missing (apt-get; nothing to do when all is there)"
bash scripts/install-deps.sh
step "2/3 building into build/ (the first build compiles everything: roughly half a minute on 16 cores," \
  "two minutes on 4; later ones only what changed)"
started=$SECONDS
bash scripts/build.sh native >/dev/null
echo "built in $((SECONDS - started)) s"

step "3/3 making the sample disc images in sample/ and converting them into sample-output/"
mkdir -p sample
build/bin/make-disc --sample pictures sample/TEX.CVM
build/bin/make-disc --sample sounds sample/BGM.CVM
build/bin/make-disc --sample voice sample/VOICE.CVM
# In a folder of its own, which `all sample/` does not search.
mkdir -p sample/variants
build/bin/make-disc --sample variants sample/variants/VARIANTS.CVM
rm -rf sample-output
build/bin/vessaryn-convert all --output sample-output sample/
build/bin/vessaryn-convert pictures --quiet --format png --gallery --output sample-output/png sample/TEX.CVM
build/bin/vessaryn-convert pictures --quiet --format png --gallery --palettes all --mipmaps \
  --output sample-output/variants sample/variants/VARIANTS.CVM || [ $? -eq 5 ]  # one table is cut short: skipped
# Looping music, as a player of game music hears it.
mkdir -p sample/music
build/bin/make-disc --sample music sample/music/MUSIC.CVM
for run in "rendered --loop-count 2 --fade 3" "flac --audio flac" "ogg --audio ogg" "parts --audio ogg --loop-parts"; do
  read -r folder options <<<"$run"
  # shellcheck disable=SC2086
  build/bin/vessaryn-convert sounds --quiet --gallery $options --output "sample-output/music/$folder" sample/music/MUSIC.CVM
done
echo
echo "looping music: play sample-output/music/rendered/FIELD.WAV (its loop twice, then a fade), or open"
echo "sample-output/music/ogg/index.html; the loop tags: vorbiscomment -l sample-output/music/ogg/FIELD.OGG"
echo
echo "written into $root/sample-output:"
find sample-output -type f | sort | sed 's/^/  /'
