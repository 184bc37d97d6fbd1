#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#  - clang-format check of the project's sources;
#  - one AddressSanitizer + UndefinedBehaviorSanitizer build (-O1) with fuzz targets and benchmarks,
#    running the whole suite (fuzz targets replay their seeds and fuzz for a few seconds);
#  - one ThreadSanitizer build of the test programs that hold thread tests, running label "threads".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

scripts/format.sh --check

export CC=clang CXX=clang++
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export TALKMESH_DEVICE_AUTOSTART=0
# Line tables are all a sanitizer's report needs; full debug information only costs compile and
# link time.
debug_flags="-O1 -gline-tables-only"

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" \
  -DCMAKE_C_FLAGS_DEBUG="$debug_flags" -DTALKMESH_SANITIZE=address -DTALKMESH_FUZZ=ON -DTALKMESH_WERROR=ON
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 600

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" \
  -DCMAKE_C_FLAGS_DEBUG="$debug_flags" -DTALKMESH_SANITIZE=thread -DTALKMESH_BENCH=OFF -DTALKMESH_WERROR=ON
if cmake --build build/tsan --target help | grep -q '^threads_tests'; then
  cmake --build build/tsan -j "$jobs" --target threads_tests
  ctest --test-dir build/tsan -j "$jobs" -L threads --output-on-failure --timeout 600
fi
echo "all tests passed"
