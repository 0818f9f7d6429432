#!/usr/bin/env bash
# Installs the packages the builds and tests need, only those that are missing (idempotent).
set -euo pipefail

PACKAGES=(
  cmake g++ make pkg-config python3 libpng-dev zlib1g-dev googletest libgtest-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev
  wine64 fonts-wine xvfb fonts-ipafont-gothic
  ffmpeg twolame mpg123 genisoimage imagemagick python3-pil libpng-tools
  clang libclang-rt-14-dev
  zip unzip man-db groff-base
  chromium nodejs
  libcli11-dev nlohmann-json3-dev libxxhash-dev xxhash
  libflac-dev libogg-dev flac sox libvorbis-dev vorbis-tools
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
