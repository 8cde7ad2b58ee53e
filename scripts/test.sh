#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh                 plain build in build/
#   ZD_SANITIZE=1 scripts/test.sh   AddressSanitizer + UndefinedBehaviorSanitizer, in build-asan/
#   ZD_TSAN=1 scripts/test.sh       ThreadSanitizer, in build-tsan/
#   ZD_WERROR=1                     warnings are errors (CI sets it)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build
flags=()
if [ "${ZD_SANITIZE:-0}" = 1 ]; then build=build-asan; flags+=(-DZD_SANITIZE=ON); fi
if [ "${ZD_TSAN:-0}" = 1 ]; then build=build-tsan; flags+=(-DZD_TSAN=ON); fi
if [ "${ZD_WERROR:-0}" = 1 ]; then flags+=(-DZD_WERROR=ON); fi

# The compiler cache keys on paths relative to the project, so that any clone reuses it.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${flags[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
