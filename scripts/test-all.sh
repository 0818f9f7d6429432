#!/usr/bin/env bash
# Every test: installs what is missing, then the native build, the sanitizer build, the ThreadSanitizer
# build, the Windows build under Wine, the release packages unpacked and run, the two builds' outputs
# compared, and a short run of each fuzz target.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
jobs=$(nproc 2>/dev/null || echo 2)

step() { printf '\n==== %s\n' "$*"; }

step "dependencies"
bash scripts/install-deps.sh

step "native build and tests"
bash scripts/build.sh native
(cd build && ctest --output-on-failure -j "$jobs")

step "sanitizer build (AddressSanitizer, UndefinedBehaviorSanitizer) and tests"
bash scripts/build.sh sanitize
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs")

step "ThreadSanitizer build and tests (settings changed from another thread during a job)"
bash scripts/build.sh tsan
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$jobs")

step "Windows build and tests under Wine"
bash scripts/build.sh windows
(cd build-win && ctest --output-on-failure -j "$jobs")
bash tests/shell/run_windows_test.sh

step "the release packages, unpacked and run"
bash tests/package/package_test.sh

step "the native and the Windows build write the same bytes"
bash tests/sound/compare_builds.sh build build-win
bash tests/picture/compare_builds.sh build build-win

step "fuzz targets, ${FUZZ_SECONDS:-25} s each"
FUZZ_SECONDS=${FUZZ_SECONDS:-25} bash scripts/fuzz.sh

step "all tests passed"
