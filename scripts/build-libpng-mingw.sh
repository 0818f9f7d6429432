#!/usr/bin/env bash
# Cross-builds a static libpng for MinGW-w64 from Debian's libpng1.6 source package into PREFIX.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/mingw-library.sh"

usage() { echo "usage: $0 PREFIX   (e.g. build-win/deps/libpng)" >&2; exit 2; }
if [ $# -ne 1 ] || [ -z "$1" ]; then usage; fi

EXPECTED_UPSTREAM=1.6.39
TRIPLE=x86_64-w64-mingw32
SYSROOT=/usr/$TRIPLE
CC_BIN=$TRIPLE-gcc-posix

mkdir -p "$1"
PREFIX=$(cd "$1" && pwd)

# Already built: nothing to do, so this is cheap to call from every configure.
if { [ -f "$PREFIX/lib/libpng16.a" ] || [ -f "$PREFIX/lib/libpng.a" ]; } && [ -f "$PREFIX/include/png.h" ]; then
  exit 0
fi

for tool in apt-get apt-cache dpkg-source cmake make "$CC_BIN" "$TRIPLE-nm"; do
  command -v "$tool" >/dev/null || { echo "error: '$tool' not found (run scripts/install-deps.sh)" >&2; exit 1; }
done
for f in "$SYSROOT/include/zlib.h" "$SYSROOT/lib/libz.a"; do
  [ -f "$f" ] || { echo "error: $f missing (install libz-mingw-w64-dev)" >&2; exit 1; }
done

START=$(date +%s)
WORK=$(dirname "$PREFIX")/libpng-src
debian_source libpng libpng1.6 "$EXPECTED_UPSTREAM" "$WORK"
upstream=$(sed -n 's/^#define PNG_LIBPNG_VER_STRING "\(.*\)"/\1/p' "$SRC/png.h")
[ "$upstream" = "$EXPECTED_UPSTREAM" ] || { echo "error: got libpng $upstream, want $EXPECTED_UPSTREAM" >&2; exit 1; }
echo "libpng: source $upstream (Debian $DEBIAN_VERSION, $PATCHES patches applied)"

BUILD=$WORK/build
cross_configure libpng "$SRC" "$BUILD" "$WORK/configure.log" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DZLIB_INCLUDE_DIR="$SYSROOT/include" \
  -DZLIB_LIBRARY="$SYSROOT/lib/libz.a" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON \
  -DSKIP_INSTALL_FILES=ON -DSKIP_INSTALL_EXPORT=ON
cross_build "$BUILD" "$WORK/build.log"
# Stage first and check there, so a bad result never passes the "already built" test above.
STAGE=$WORK/stage
rm -rf "$STAGE"
cmake --install "$BUILD" --prefix "$STAGE" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log" >&2; exit 1; }

install_staged "$STAGE" "$PREFIX" libpng16.a png_create_write_struct include/png.h include/pngconf.h \
  include/pnglibconf.h
ln -sfn libpng16.a "$PREFIX/lib/libpng.a"

echo "libpng: installed $PREFIX/lib/libpng16.a and $PREFIX/include ($(( $(date +%s) - START ))s)"
