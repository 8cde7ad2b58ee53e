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
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt
# What the ThreadSanitizer run leaves out, each with its reason. The rest of the suite runs with
# halt_on_error: one report fails the test it comes from.
skips=()
if [ "${ZD_TSAN:-0}" = 1 ]; then
  # Label guest: each test boots a Linux kernel in QEMU, with the virtual Datakite and the
  # programs under test inside the guest; the emulation takes minutes against fixed time-outs,
  # and a report from the guest's programs would not reach ctest.
  skips+=(-LE '^guest$')
  tsan_skipped=(
    # fork() in a threaded test program: the runtime does not follow the child, which then
    # reports or deadlocks on state its parent's other threads held.
    'InstanceGuardTest.ASecondProcessIsTurnedAwayAndTheFirstIsTold'
    'ProcessTest.AChildHasItsOwnProcessId'
    'InstanceChannelTest.AcrossProcessesTheMessageArrivesAndTheSenderWaitsForTheHandler'
    'NamedMutexTest.MutexOfAProcessThatDiedHoldingItIsAbandonedToTheNextWaiter'
    'NamedMutexTest.TheSameNameExcludesAcrossProcesses'
    'NamedMutexTest.ContendingProcessesThatOpenAndCloseEveryTimeNeverOverlap'
    'SingletonTest.ProcessExitDestroysInLongevityOrder'
    'SyncMutexTest.MutexesWithoutANameExcludeEachOtherAcrossProcesses'
    # A robust mutex handed over after its owner thread ended, and a release refused because the
    # caller does not hold the mutex: the runtime takes both for misuse of the mutex.
    'NamedMutexTest.IsRecursiveForItsOwner'
    'NamedMutexTest.MutexOfAThreadThatEndedHoldingItIsAbandonedToTheNextWaiter'
    'SyncMutexTest.AMutexWhoseOwnerThreadEndedHoldingItIsAcquired'
    'SyncMutexTest.UnlockingAMutexNotHeldFailsWithErrno'
  )
  skips+=(-E "^($(IFS='|'; echo "${tsan_skipped[*]}"))\$")
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${skips[@]}" "$@"
