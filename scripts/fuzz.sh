#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer), optimised
# (-O1: several times the executions of -O0), with FUZZ_BUILD_JOBS compile jobs (default 4), and runs
# each for FUZZ_SECONDS (default 60) on a seed corpus written by its seed tool, with FUZZ_WORKERS
# parallel workers (default 1). Each run writes into a scratch folder of its own (each worker into its
# own folder there), in FUZZ_SCRATCH_ROOT (default /dev/shm where it can be written: the targets make
# and remove files all the time), removed when the run ends; runs side by side leave each other's alone.
# Inputs are chosen in proportion to how fast they run (-entropic_scale_per_exec_time), so the few
# slow ones do not take the run's time.
#   scripts/fuzz.sh [-w WORKERS] [TARGET...]     (default: every fuzz/*_fuzz.cpp)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
workers=${FUZZ_WORKERS:-1}
build_jobs=${FUZZ_BUILD_JOBS:-4}
if [ "${1:-}" = "-w" ]; then
  workers=$2
  shift 2
fi

# The longest input each target is given: past the large members (a picture of more than
# member_buffer, 5,568,000 bytes), and for the AFS archive past the name table's room in
# directory_buffer (825,632 bytes).
max_len_of() {
  case $1 in
    picture|sound) echo 6000000 ;;
    afs) echo 1000000 ;;
    job) echo 2000000 ;;
    ooch) echo 200000 ;;
    *) echo 1000000 ;;
  esac
}

bash "$root/scripts/build-vorbis.sh" native "$build/deps/vorbis"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_C_FLAGS="-O1" \
  -DVESSARYN_SANITIZE=ON -DVESSARYN_FUZZ=ON -DVESSARYN_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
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
cmake --build "$build" -j "$build_jobs" --target "${build_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
parallel=()
[ "$workers" -gt 1 ] && parallel=(-fork="$workers")
scratch_root=${FUZZ_SCRATCH_ROOT:-}
if [ -z "$scratch_root" ]; then
  scratch_root=$build/fuzz
  [ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
fi
mkdir -p "$scratch_root"
scratch=$(mktemp -d "$scratch_root/vessaryn-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export VESSARYN_FUZZ_SCRATCH="$scratch"
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  [ -x "$build/bin/${t}_seeds" ] && "$build/bin/${t}_seeds" "$corpus"
  echo "== fuzzing $t for ${seconds}s with $workers worker(s)"
  # A hang (-timeout) or a crash fails the run; the reproducer is left in $build/artifacts.
  mkdir -p "$build/artifacts"
  "$build/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="$(max_len_of "$t")" \
    -entropic_scale_per_exec_time=1 -print_final_stats=1 "${parallel[@]}" -artifact_prefix="$build/artifacts/$t-" "$corpus" 2>&1 | tail -n 12
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $t failed"; exit 1; }
done
