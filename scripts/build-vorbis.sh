#!/usr/bin/env bash
# Builds a static libvorbis (with libvorbisenc and libvorbisfile; no programs) from Debian's libvorbis
# source package into PREFIX, for this machine (native: against Debian's libogg-dev) or for MinGW-w64
# (windows: libogg cross-built too, from Debian's libogg source package). Both builds compile the same
# source with the same floating-point flags and C library replacements (vorbis-libc.h), so they
# write the same Ogg Vorbis bytes.
#   build-vorbis.sh native|windows PREFIX   (e.g. build/deps/vorbis, build-win/deps/vorbis)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/mingw-library.sh"

usage() { echo "usage: $0 native|windows PREFIX" >&2; exit 2; }
if [ $# -ne 2 ] || [ -z "$2" ]; then usage; fi
case $1 in native | windows) TARGET=$1 ;; *) usage ;; esac

OGG_UPSTREAM=1.3.5
VORBIS_UPSTREAM=1.3.7
TRIPLE=x86_64-w64-mingw32
SYSROOT=/usr/$TRIPLE
CC_BIN=$TRIPLE-gcc-posix
# The projects declare C++ too: its compiler must be the cross one.
CXX_BIN=$TRIPLE-g++-posix

mkdir -p "$2"
PREFIX=$(cd "$2" && pwd)

# The encoder's floating point as the standard has it: no fused multiply-adds and no fast-math (which
# libvorbis's own configure would add), so its arithmetic is the same on every build.
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LIBC=$HERE/vorbis-libc.h
C_FLAGS="-O2 -ffp-contract=off -fno-fast-math -DNDEBUG"
SETTINGS="$TARGET (rint): libogg $OGG_UPSTREAM, libvorbis $VORBIS_UPSTREAM, C flags $C_FLAGS, libc $(sha256sum <"$LIBC" | cut -c1-16)"

if [ -f "$PREFIX/lib/libvorbisenc.a" ] && [ -f "$PREFIX/lib/libvorbis.a" ] && [ -f "$PREFIX/lib/libvorbisfile.a" ] &&
  [ -f "$PREFIX/include/vorbis/vorbisenc.h" ] &&
  [ "$(cat "$PREFIX/lib/libvorbis.settings" 2>/dev/null)" = "$SETTINGS" ]; then
  exit 0
fi

tools=(apt-get apt-cache dpkg-source cmake make)
[ "$TARGET" = windows ] && tools+=("$CC_BIN" "$CXX_BIN" "$TRIPLE-nm") || tools+=(gcc nm)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "error: '$tool' not found (run scripts/install-deps.sh)" >&2; exit 1; }
done

START=$(date +%s)
WORK=$(dirname "$PREFIX")/vorbis-src
STAGE=$WORK/stage
rm -rf "$STAGE"
mkdir -p "$STAGE"

# configure NAME SOURCE BUILD LOG [CMAKE ARGUMENTS...]: for the target.
configure() {
  local name=$1 source=$2 build=$3 log=$4
  shift 4
  if [ "$TARGET" = windows ]; then
    cross_configure "$name" "$source" "$build" "$log" -DCMAKE_CXX_COMPILER="$CXX_BIN" "$@"
    return
  fi
  rm -rf "$build"
  echo "$name: configuring and building"
  cmake -S "$source" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
}

ogg=()
if [ "$TARGET" = windows ]; then
  debian_source libogg libogg "$OGG_UPSTREAM" "$WORK/ogg"
  echo "libogg: source $OGG_UPSTREAM (Debian $DEBIAN_VERSION, $PATCHES patches applied)"
  configure libogg "$SRC" "$WORK/ogg/build" "$WORK/ogg/configure.log" \
    -DCMAKE_C_FLAGS_RELEASE="$C_FLAGS" -DCMAKE_INSTALL_PREFIX="$STAGE" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF -DINSTALL_PKG_CONFIG_MODULE=OFF \
    -DINSTALL_CMAKE_PACKAGE_MODULE=OFF
  cross_build "$WORK/ogg/build" "$WORK/ogg/build.log" --target install
  ogg=(-DCMAKE_FIND_ROOT_PATH="$SYSROOT;$STAGE" -DOGG_INCLUDE_DIR="$STAGE/include" -DOGG_LIBRARY="$STAGE/lib/libogg.a")
fi

debian_source libvorbis libvorbis "$VORBIS_UPSTREAM" "$WORK/vorbis"
echo "libvorbis: source $VORBIS_UPSTREAM (Debian $DEBIAN_VERSION, $PATCHES patches applied)"
if [ "$TARGET" = windows ]; then
  # Its os.h takes rint for floor(x + 0.5) on Windows, which rounds halves and negative values
  # otherwise than the C library's rint the Linux build calls (the stereo coupling's quantiser uses
  # it): the C library's rint for both.
  os_h=$SRC/lib/os.h
  before=$(grep -c '^#  define rint(x)   (floor((x)+0.5f))$' "$os_h")
  sed -i '/^#  include <malloc.h>$/{n;/^#  define rint(x)   (floor((x)+0.5f))$/d}' "$os_h"
  [ "$(grep -c '^#  define rint(x)   (floor((x)+0.5f))$' "$os_h")" = $((before - 1)) ] ||
    { echo "error: $os_h: the Windows rint is not where it was looked for" >&2; exit 1; }
fi
configure libvorbis "$SRC" "$WORK/vorbis/build" "$WORK/vorbis/configure.log" "${ogg[@]}" \
  -DCMAKE_C_FLAGS_RELEASE="$C_FLAGS -include $LIBC" -DCMAKE_INSTALL_PREFIX="$STAGE" \
  -DBUILD_SHARED_LIBS=OFF -DINSTALL_CMAKE_PACKAGE_MODULE=OFF
cross_build "$WORK/vorbis/build" "$WORK/vorbis/build.log" --target install

libs=(libvorbis libvorbisenc libvorbisfile)
[ "$TARGET" = windows ] && libs+=(libogg)
for lib in "${libs[@]}"; do
  [ -f "$STAGE/lib/$lib.a" ] || { echo "error: $lib.a was not built" >&2; exit 1; }
done
for f in include/vorbis/vorbisenc.h include/vorbis/vorbisfile.h; do
  [ -f "$STAGE/$f" ] || { echo "error: $f was not installed" >&2; exit 1; }
done
nm_bin=nm
[ "$TARGET" = windows ] && nm_bin=$TRIPLE-nm
syms=$("$nm_bin" -g "$STAGE/lib/libvorbisenc.a" 2>/dev/null)
grep ' T vorbis_encode_init_vbr$' <<<"$syms" >/dev/null ||
  { echo "error: libvorbisenc.a lacks vorbis_encode_init_vbr (wrong target?)" >&2; exit 1; }
syms=$("$nm_bin" -u "$STAGE/lib/libvorbis.a" 2>/dev/null)
! grep -w 'U qsort' <<<"$syms" >/dev/null || { echo "error: libvorbis.a still calls the C library's qsort" >&2; exit 1; }

# The libraries land last and by rename, so an interrupted copy is never taken as done.
mkdir -p "$PREFIX/lib" "$PREFIX/include"
cp -R "$STAGE/include/." "$PREFIX/include/"
for lib in "${libs[@]}"; do
  cp "$STAGE/lib/$lib.a" "$PREFIX/lib/$lib.a.tmp"
  mv -f "$PREFIX/lib/$lib.a.tmp" "$PREFIX/lib/$lib.a"
done
echo "$SETTINGS" >"$PREFIX/lib/libvorbis.settings"
echo "libvorbis: installed $PREFIX/lib and $PREFIX/include ($(( $(date +%s) - START ))s)"
