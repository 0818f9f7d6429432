#!/usr/bin/env bash
# Configures and builds one of the project's builds: native (build/), windows (build-win/), sanitize (build-asan/),
# tsan (build-tsan/: ThreadSanitizer, for the tests that change settings from another thread),
# package (build-package/: the Linux release package's program, libpng and libFLAC linked in).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
which=${1:-native}
jobs=$(nproc 2>/dev/null || echo 2)

case "$which" in
  native)
    bash "$root/scripts/build-vorbis.sh" native "$root/build/deps/vorbis"
    cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$root/build" -j "$jobs"
    ;;
  sanitize)
    bash "$root/scripts/build-vorbis.sh" native "$root/build-asan/deps/vorbis"
    cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVESSARYN_SANITIZE=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$root/build-asan" -j "$jobs"
    ;;
  tsan)
    bash "$root/scripts/build-vorbis.sh" native "$root/build-tsan/deps/vorbis"
    cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESSARYN_THREAD_SANITIZE=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$root/build-tsan" -j "$jobs"
    ;;
  package)
    bash "$root/scripts/build-vorbis.sh" native "$root/build-package/deps/vorbis"
    cmake -S "$root" -B "$root/build-package" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESSARYN_STATIC_LIBRARIES=ON \
      -DVESSARYN_TESTS=OFF >/dev/null
    cmake --build "$root/build-package" -j "$jobs" --target vessaryn-convert make-disc
    ;;
  windows)
    bash "$root/scripts/build-libpng-mingw.sh" "$root/build-win/deps/libpng"
    bash "$root/scripts/build-flac-mingw.sh" "$root/build-win/deps/flac"
    bash "$root/scripts/build-vorbis.sh" windows "$root/build-win/deps/vorbis"
    cmake -S "$root" -B "$root/build-win" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$root/build-win" -j "$jobs"
    ;;
  *)
    echo "usage: scripts/build.sh native|windows|sanitize|tsan|package" >&2
    exit 1
    ;;
esac
