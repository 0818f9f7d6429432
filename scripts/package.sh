#!/usr/bin/env bash
# Builds the release packages into dist/:
#   vessaryn-converter-VERSION-win64.zip         VessarynConverter.exe, vessaryn-convert.exe, README.txt, licences
#   vessaryn-converter-VERSION-linux-x86_64.tar.gz  vessaryn-convert, its manual page, README, licences
# VERSION is the project's version (CMakeLists.txt). Both builds are brought up to date first (the
# Linux one is build-package/, libpng and libFLAC linked in, so that it runs where it is unpacked);
# the programs are those `cmake --install` puts in place, stripped. Archive dates are the last commit's.
#   scripts/package.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash scripts/build.sh package >/dev/null
bash scripts/build.sh windows >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
[ -n "$version" ] || { echo "package.sh: no project version in build-package/CMakeCache.txt" >&2; exit 1; }
epoch=$(git log -1 --format=%ct 2>/dev/null || date +%s)
windows_name=vessaryn-converter-$version-win64
linux_name=vessaryn-converter-$version-linux-x86_64

mkdir -p dist
stage=$(mktemp -d "$root/dist/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Text for Windows users: CRLF line ends, .txt names that Notepad opens.
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }

win=$stage/$windows_name
cmake --install build-win --prefix "$stage/win-install" --strip >/dev/null
mkdir -p "$win"
cp "$stage/win-install/bin/VessarynConverter.exe" "$stage/win-install/bin/vessaryn-convert.exe" "$win/"
sed "s/VERSION/$version/" packaging/README-windows.txt >"$stage/readme-windows"
crlf "$stage/readme-windows" "$win/README.txt"
crlf LICENSE "$win/LICENSE.txt"
crlf licenses/libpng.txt "$win/libpng.txt"
crlf licenses/zlib.txt "$win/zlib.txt"
crlf licenses/flac.txt "$win/flac.txt"
crlf licenses/libvorbis.txt "$win/libvorbis.txt"
crlf licenses/libogg.txt "$win/libogg.txt"

linux=$stage/$linux_name
cmake --install build-package --prefix "$stage/linux-install" --strip >/dev/null
mkdir -p "$linux"
cp "$stage/linux-install/bin/vessaryn-convert" "$stage/linux-install/share/man/man1/vessaryn-convert.1" "$linux/"
sed "s/VERSION/$version/" packaging/README-linux.txt >"$linux/README"
cp LICENSE licenses/libpng.txt licenses/zlib.txt licenses/flac.txt licenses/libvorbis.txt licenses/libogg.txt "$linux/"

# Same inputs, same archives: fixed dates, names in order, no owners.
find "$win" "$linux" -exec touch -h -d "@$epoch" {} +
rm -f "dist/$windows_name.zip" "dist/$linux_name.tar.gz"
(cd "$stage" && find "$windows_name" -print | LC_ALL=C sort | zip -q -X -D "$root/dist/$windows_name.zip" -@)
tar -C "$stage" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner -cf - "$linux_name" \
  | gzip -n -9 >"dist/$linux_name.tar.gz"

echo "dist/$windows_name.zip"
echo "dist/$linux_name.tar.gz"
