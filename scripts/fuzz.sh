#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer) and runs each
# for FUZZ_SECONDS (default 60) on a seed corpus written by its seed tool.
#   scripts/fuzz.sh [TARGET...]     (default: every fuzz/*_fuzz.cpp)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVESSARYN_SANITIZE=ON -DVESSARYN_FUZZ=ON \
  -DVESSARYN_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/fuzz/*_fuzz.cpp; do
    [ -e "$f" ] || continue
    n=$(basename "$f" .cpp)
    targets+=("${n%_fuzz}")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets"; exit 0; }

build_targets=()
for t in "${targets[@]}"; do
  build_targets+=("${t}_fuzz")
  [ -e "$root/fuzz/${t}_seeds.cpp" ] && build_targets+=("${t}_seeds")
done
cmake --build "$build" -j "$(nproc)" --target "${build_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/fuzz/scratch"
  [ -x "$build/bin/${t}_seeds" ] && "$build/bin/${t}_seeds" "$corpus"
  echo "== fuzzing $t for ${seconds}s"
  # A hang (-timeout) or a crash fails the run; the reproducer is left in $build/artifacts.
  mkdir -p "$build/artifacts"
  "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" "$corpus" 2>&1 | tail -n 12
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $t failed"; exit 1; }
done
