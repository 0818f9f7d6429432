#!/usr/bin/env bash
# Cross-builds a static libFLAC (no Ogg, no C++ library, no programs) for MinGW-w64 from Debian's flac
# source package into PREFIX.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/mingw-library.sh"

usage() { echo "usage: $0 PREFIX   (e.g. build-win/deps/flac)" >&2; exit 2; }
if [ $# -ne 1 ] || [ -z "$1" ]; then usage; fi

EXPECTED_UPSTREAM=1.4.2
TRIPLE=x86_64-w64-mingw32
SYSROOT=/usr/$TRIPLE
CC_BIN=$TRIPLE-gcc-posix
# The project declares C++ too (for libFLAC++, not built): its compiler must be the cross one.
CXX_BIN=$TRIPLE-g++-posix

mkdir -p "$1"
PREFIX=$(cd "$1" && pwd)

# The optimisation is the one Debian's libFLAC is compiled with (its configure's -O3 -funroll-loops,
# then dpkg's -O2 after it): without -funroll-loops the encoder runs ~10 % slower. libFLAC's own build
# files add the same floating-point flags to both (-fassociative-math and its kin); nothing else is
# added but the C library functions below, so both builds encode the same files.
C_FLAGS="-O2 -funroll-loops -DNDEBUG"
# cosf, log and exp as glibc computes them (see the header), so the Windows encoder makes the same
# choices as the Linux one; its table of glibc's cosf comes from this machine's glibc.
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LIBM=$HERE/flac-mingw-libm.h
COSF_TABLE=$HERE/flac-mingw-cosf-table.c
GLIBC=$(getconf GNU_LIBC_VERSION)
# What the library was built from and with: a library built otherwise is built again.
SETTINGS="flac $EXPECTED_UPSTREAM, C flags $C_FLAGS, libm $(cat "$LIBM" "$COSF_TABLE" | sha256sum | cut -c1-16) ($GLIBC)"

# Already built: nothing to do, so this is cheap to call from every configure.
if [ -f "$PREFIX/lib/libFLAC.a" ] && [ -f "$PREFIX/include/FLAC/stream_encoder.h" ] &&
  [ "$(cat "$PREFIX/lib/libFLAC.settings" 2>/dev/null)" = "$SETTINGS" ]; then
  exit 0
fi

for tool in apt-get apt-cache dpkg-source cmake make gcc "$CC_BIN" "$CXX_BIN" "$TRIPLE-nm"; do
  command -v "$tool" >/dev/null || { echo "error: '$tool' not found (run scripts/install-deps.sh)" >&2; exit 1; }
done

START=$(date +%s)
WORK=$(dirname "$PREFIX")/flac-src
debian_source flac flac "$EXPECTED_UPSTREAM" "$WORK"
upstream=$(sed -n 's/^project(FLAC VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
[ "$upstream" = "$EXPECTED_UPSTREAM" ] || { echo "error: got flac $upstream, want $EXPECTED_UPSTREAM" >&2; exit 1; }
echo "flac: source $upstream (Debian $DEBIAN_VERSION, $PATCHES patches applied)"

TABLE=$WORK/libm
mkdir -p "$TABLE"
gcc -O2 -o "$TABLE/cosf-table" "$COSF_TABLE" -lquadmath -lm
"$TABLE/cosf-table" >"$TABLE/vessaryn-glibc-cosf.h.tmp"
mv -f "$TABLE/vessaryn-glibc-cosf.h.tmp" "$TABLE/vessaryn-glibc-cosf.h"
echo "flac: $(sed -n 's/^#define VESSARYN_GLIBC_COSF_COUNT //p' "$TABLE/vessaryn-glibc-cosf.h") window arguments take glibc's cosf from a table ($GLIBC)"

BUILD=$WORK/build
cross_configure flac "$SRC" "$BUILD" "$WORK/configure.log" \
  -DCMAKE_CXX_COMPILER="$CXX_BIN" \
  -DCMAKE_C_FLAGS_RELEASE="$C_FLAGS -I$TABLE -include $LIBM" \
  -DCMAKE_INSTALL_PREFIX="$PREFIX" \
  -DBUILD_SHARED_LIBS=OFF -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
  -DINSTALL_PKGCONFIG_MODULES=OFF -DINSTALL_CMAKE_CONFIG_MODULE=OFF -DWITH_STACK_PROTECTOR=OFF
cross_build "$BUILD" "$WORK/build.log" --target FLAC
# Stage first and check there, so a bad result never passes the "already built" test above.
STAGE=$WORK/stage
rm -rf "$STAGE"
mkdir -p "$STAGE/lib" "$STAGE/include"
lib=$(find "$BUILD" -name libFLAC.a -print -quit)
[ -n "$lib" ] || { echo "error: libFLAC.a was not built" >&2; exit 1; }
cp "$lib" "$STAGE/lib/libFLAC.a"
cp -R "$SRC/include/FLAC" "$STAGE/include/"

install_staged "$STAGE" "$PREFIX" libFLAC.a FLAC__stream_encoder_init_stream include/FLAC/stream_encoder.h \
  include/FLAC/metadata.h include/FLAC/export.h
echo "$SETTINGS" >"$PREFIX/lib/libFLAC.settings"

echo "flac: installed $PREFIX/lib/libFLAC.a and $PREFIX/include ($(( $(date +%s) - START ))s)"
