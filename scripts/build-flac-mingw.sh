#!/usr/bin/env bash
# Cross-builds a static libFLAC (no Ogg, no C++ library, no programs) for MinGW-w64 from Debian's flac
# source package into PREFIX.
set -euo pipefail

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

# Already built: nothing to do, so this is cheap to call from every configure.
if [ -f "$PREFIX/lib/libFLAC.a" ] && [ -f "$PREFIX/include/FLAC/stream_encoder.h" ]; then
  exit 0
fi

for tool in apt-get apt-cache dpkg-source cmake make "$CC_BIN" "$CXX_BIN" "$TRIPLE-nm"; do
  command -v "$tool" >/dev/null || { echo "error: '$tool' not found (run scripts/install-deps.sh)" >&2; exit 1; }
done

START=$(date +%s)
WORK=$(dirname "$PREFIX")/flac-src
APTDIR=$WORK/apt
mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial" "$APTDIR/empty" "$WORK/download"

# A private apt setup: the machine's /etc/apt and /var/lib/apt stay untouched.
KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$KEYRING" ] || { echo "error: $KEYRING missing (install debian-archive-keyring)" >&2; exit 1; }
cat >"$APTDIR/sources.list" <<EOF
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$KEYRING] http://deb.debian.org/debian-security bookworm-security main
EOF
# The machine's apt.conf.d is still read (it may hold the proxy); drop its update
# hooks so that our private update does not trigger packagekit/appstream refreshes.
cat >"$APTDIR/apt.conf" <<'EOF'
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
EOF
APT_OPTS=(
  -c "$APTDIR/apt.conf"
  -o Dir::Etc::SourceList="$APTDIR/sources.list"
  -o Dir::Etc::SourceParts="$APTDIR/empty"
  -o Dir::State::Lists="$APTDIR/lists"
  -o Dir::Cache="$APTDIR/cache"
  # The _apt sandbox user cannot write into a caller's build tree; downloads are still hash-checked.
  -o APT::Sandbox::User="$(id -un)"
)

echo "flac: updating private source index in $APTDIR"
if ! apt-get -qq "${APT_OPTS[@]}" update >"$APTDIR/update.log" 2>&1; then
  cat "$APTDIR/update.log" >&2; exit 1
fi
grep -E '^(W|E):' "$APTDIR/update.log" >&2 || true

# Newest first; a mirror may list a version whose files it does not carry yet, so fall back.
mapfile -t VERSIONS < <(apt-cache "${APT_OPTS[@]}" showsrc flac | sed -n 's/^Version: //p' |
  sort -u | sort -r -V)
[ ${#VERSIONS[@]} -gt 0 ] || { echo "error: no flac source package found" >&2; exit 1; }

cd "$WORK/download"
DSC=
for v in "${VERSIONS[@]}"; do
  case $v in "$EXPECTED_UPSTREAM"[+-]*) ;; *) continue ;; esac
  if apt-get -qq "${APT_OPTS[@]}" source --download-only "flac=$v" >"$APTDIR/source.log" 2>&1; then
    DSC=$WORK/download/flac_${v#*:}.dsc
    break
  fi
  echo "flac: source $v not downloadable ($(grep -m1 -o '[0-9]\{3\} [A-Za-z ]*' "$APTDIR/source.log" || echo failed)), trying an older one" >&2
done
if [ -z "$DSC" ] || [ ! -f "$DSC" ]; then
  cat "$APTDIR/source.log" >&2
  echo "error: could not download flac $EXPECTED_UPSTREAM source" >&2; exit 1
fi

# dpkg-source (not plain tar) so that Debian's quilt patches get applied.
SRC=$WORK/source
rm -rf "$SRC"
dpkg-source -q -x "$DSC" "$SRC" >"$APTDIR/unpack.log" 2>&1 || { cat "$APTDIR/unpack.log" >&2; exit 1; }

# Every patch listed in debian/patches/series must be recorded as applied.
[ -f "$SRC/debian/patches/series" ] || { echo "error: no debian/patches/series in $SRC" >&2; exit 1; }
want=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' -e 's/[[:space:]].*//' "$SRC/debian/patches/series" | sort)
have=$(sort "$SRC/.pc/applied-patches" 2>/dev/null || true)
if [ -z "$want" ] || [ "$want" != "$have" ]; then
  echo "error: Debian patches are not all applied in $SRC" >&2; exit 1
fi
upstream=$(sed -n 's/^project(FLAC VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")
debver=$(basename "$DSC" .dsc); debver=${debver#flac_}
[ "$upstream" = "$EXPECTED_UPSTREAM" ] || { echo "error: got flac $upstream, want $EXPECTED_UPSTREAM" >&2; exit 1; }
echo "flac: source $upstream (Debian $debver, $(echo "$want" | wc -l) patches applied)"

# Compiler settings given here rather than via the project toolchain file, so this script stands alone.
# The encoder's floating point stays as the compiler's defaults have it on both builds: no fast-math
# and no contraction into fused multiply-adds outside the code written for them.
BUILD=$WORK/build
rm -rf "$BUILD"
echo "flac: configuring and building"
if ! cmake -S "$SRC" -B "$BUILD" -G "Unix Makefiles" --no-warn-unused-cli \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_C_COMPILER="$CC_BIN" \
    -DCMAKE_CXX_COMPILER="$CXX_BIN" \
    -DCMAKE_RC_COMPILER="$TRIPLE-windres" \
    -DCMAKE_FIND_ROOT_PATH="$SYSROOT" \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF \
    -DINSTALL_PKGCONFIG_MODULES=OFF -DINSTALL_CMAKE_CONFIG_MODULE=OFF -DWITH_STACK_PROTECTOR=OFF \
    >"$WORK/configure.log" 2>&1; then
  cat "$WORK/configure.log" >&2; exit 1
fi
# Quiet on success; on failure show the errors (or the whole log if none match).
if ! cmake --build "$BUILD" --target FLAC --parallel "$(nproc 2>/dev/null || echo 2)" >"$WORK/build.log" 2>&1; then
  grep -E -B2 -A6 'error|Error' "$WORK/build.log" >&2 || cat "$WORK/build.log" >&2; exit 1
fi
# Stage first and check there, so a bad result never passes the "already built" test above.
STAGE=$WORK/stage
rm -rf "$STAGE"
mkdir -p "$STAGE/lib" "$STAGE/include"
lib=$(find "$BUILD" -name libFLAC.a -print -quit)
[ -n "$lib" ] || { echo "error: libFLAC.a was not built" >&2; exit 1; }
cp "$lib" "$STAGE/lib/libFLAC.a"
cp -R "$SRC/include/FLAC" "$STAGE/include/"

# Cheap sanity check of what was built.
for f in lib/libFLAC.a include/FLAC/stream_encoder.h include/FLAC/metadata.h include/FLAC/export.h; do
  [ -f "$STAGE/$f" ] || { echo "error: $f was not installed" >&2; exit 1; }
done
# Not piped into grep -q: an early exit would SIGPIPE nm and fail the pipeline.
syms=$("$TRIPLE-nm" -g "$STAGE/lib/libFLAC.a" 2>/dev/null)
grep ' T FLAC__stream_encoder_init_stream$' <<<"$syms" >/dev/null ||
  { echo "error: libFLAC.a lacks FLAC__stream_encoder_init_stream (wrong target?)" >&2; exit 1; }

# The library lands last and by rename, so an interrupted copy is never taken as done.
mkdir -p "$PREFIX/lib" "$PREFIX/include"
cp -R "$STAGE/include/." "$PREFIX/include/"
cp "$STAGE/lib/libFLAC.a" "$PREFIX/lib/libFLAC.a.tmp"
mv -f "$PREFIX/lib/libFLAC.a.tmp" "$PREFIX/lib/libFLAC.a"

echo "flac: installed $PREFIX/lib/libFLAC.a and $PREFIX/include ($(( $(date +%s) - START ))s)"
