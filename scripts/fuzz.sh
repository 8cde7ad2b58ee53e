#!/usr/bin/env bash
# Builds the fuzzers (fuzz/, with clang, in build-fuzz/) and runs each of them for a while.
#   scripts/fuzz.sh [seconds] [target...]    default: 60 seconds, every target
#   ZD_FUZZ_PARALLEL=1                       all targets at once (each one process), niced
#   ZD_FUZZ_WORK=<folder>                    where new inputs, crashes and logs go
#                                            (default: a new folder under /tmp)
# The seeds in fuzz/corpus/<target>/ are read, never written: what a run finds stays in the
# work folder. The script fails when a fuzzer crashes, leaks, hangs or breaks a promise; the input
# that did it is <work>/<target>/crash-*, to be replayed with build-fuzz/fuzz/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

seconds=${1:-60}
shift || true
targets=("$@")

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZD_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz --target zd_fuzzers

# Every fuzzer that was built, whether or not it has seeds: none is left out unseen.
if [ ${#targets[@]} -eq 0 ]; then
  for program in build-fuzz/fuzz/fuzz_*; do
    [ -x "$program" ] && targets+=("${program#build-fuzz/fuzz/fuzz_}")
  done
fi
for t in "${targets[@]}"; do
  if [ ! -d "fuzz/corpus/$t" ]; then
    echo "fuzz.sh: no seeds in fuzz/corpus/$t; every fuzzer keeps a seed corpus there" >&2
    exit 1
  fi
done

work=${ZD_FUZZ_WORK:-$(mktemp -d /tmp/zd-fuzz.XXXXXX)}
mkdir -p "$work"
echo "fuzzing ${#targets[@]} targets for ${seconds} s each; work folder: $work"

# Images and documents need room; the other inputs are short.
max_len() {
  case "$1" in
    fat_volume | ui_description) echo 65536 ;;
    *) echo 8192 ;;
  esac
}

run() {
  local target=$1
  mkdir -p "$work/$target/found"
  nice -n "${ZD_FUZZ_NICE:-10}" "build-fuzz/fuzz/fuzz_$target" \
    -max_total_time="$seconds" -timeout=30 -max_len="$(max_len "$target")" \
    -print_final_stats=1 -artifact_prefix="$work/$target/" \
    "$work/$target/found" "fuzz/corpus/$target" >"$work/$target/log" 2>&1
}

# The last coverage line and the final statistics of a target's log.
summary() {
  local log=$1
  local cov exec_s runs
  cov=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
  exec_s=$(grep -oE 'stat::average_exec_per_sec: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1 || true)
  echo "${cov:-cov: ?} exec/s: ${exec_s:-?} runs: ${runs:-?}"
}

declare -A status
if [ "${ZD_FUZZ_PARALLEL:-0}" = 1 ]; then
  declare -A pids
  for t in "${targets[@]}"; do run "$t" & pids[$t]=$!; done
  for t in "${targets[@]}"; do
    if wait "${pids[$t]}"; then status[$t]=0; else status[$t]=$?; fi
  done
else
  for t in "${targets[@]}"; do
    if run "$t"; then status[$t]=0; else status[$t]=$?; fi
  done
fi

failed=0
for t in "${targets[@]}"; do
  log="$work/$t/log"
  if [ "${status[$t]}" = 0 ]; then
    echo "ok    $t: $(summary "$log")"
  else
    echo "FAIL  $t (exit ${status[$t]}): see $log"; failed=1
    ls "$work/$t"/crash-* "$work/$t"/leak-* "$work/$t"/timeout-* 2>/dev/null || true
  fi
done
exit $failed
