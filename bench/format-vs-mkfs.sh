#!/usr/bin/env bash
# Times a quick format of a 1 GiB key image by datakite-format against the usual Linux way of
# making the same layout (sfdisk for the partition table, then mkfs.fat on the partition), as
# whole processes on a fresh sparse image each run, and prints the ratio of the medians.
#
#   bench/format-vs-mkfs.sh [--runs N] [--size SIZE] [--tool PATH]
#
# SIZE is what both sides format (default 1G). The tool defaults to a Release build's:
#   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF
#   ninja -C build-release datakite-format
# Before timing, one run of each side is checked with fsck.fat, so a side that fails or writes
# nonsense is not timed.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
runs=7
size=1G
tool="$root/build-release/tools/datakite-format/datakite-format"

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --tool) tool="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

for program in "$tool" sfdisk mkfs.fat fsck.fat; do
  if ! command -v "$program" > /dev/null; then
    echo "missing: $program (build the tool; install dosfstools and fdisk)" >&2
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
bytes="$(numfmt --from=iec "$size")"
sectors=$((bytes / 512))
start=63

now_ns() { date +%s%N; }

# One run of ours: the tool creates the sparse image itself. Its simulated PC plugs the key in
# and waits for discovery and for the key to come back after the format, as a real key would;
# those are simulated waits, not work, so its clock runs at 1/1000 to leave only the work.
run_ours() {
  rm -f "$work/ours.img"
  "$tool" --image "$work/ours.img" --size "$size" --label BENCH --time-scale 0.001 > /dev/null 2>&1
}

# One run of theirs: a sparse image, one FAT16 partition at sector 63, a FAT16 file system in it.
run_theirs() {
  rm -f "$work/theirs.img"
  truncate -s "$bytes" "$work/theirs.img"
  printf 'start=%d, type=e, bootable\n' "$start" |
    sfdisk --quiet --no-reread --no-tell-kernel "$work/theirs.img" > /dev/null
  mkfs.fat -F 16 -n BENCH -h "$start" --offset "$start" \
    "$work/theirs.img" $(((sectors - start) / 2)) > /dev/null
}

# fsck.fat on the partition of an image (its first entry's start and length).
check() {
  local image="$1" first count
  first="$(od -An -tu4 -j $((0x1BE + 8)) -N4 "$image" | tr -d ' ')"
  count="$(od -An -tu4 -j $((0x1BE + 12)) -N4 "$image" | tr -d ' ')"
  dd if="$image" of="$work/partition" bs=512 skip="$first" count="$count" conv=sparse status=none
  fsck.fat -n "$work/partition" > "$work/fsck.out" 2>&1 || true
  rm -f "$work/partition"
  # Nothing but the banner, the summary and the one expected remark: our boot sector holds the
  # label zero-padded, the root directory blank-padded.
  ! grep -v -E -e '^fsck\.fat ' -e ' files, [0-9]+/[0-9]+ clusters$' -e '^$' \
      -e "^Volume label '(.*)' stored in root directory and label '\1' stored in boot sector and different\.$" \
      -e '^  Auto-copying volume label from root directory to boot sector\.$' \
      -e '^Leaving filesystem unchanged\.$' "$work/fsck.out" > /dev/null
}

median() { sort -n | awk '{ v[NR] = $1 } END { m = int((NR + 1) / 2); print (NR % 2) ? v[m] : (v[m] + v[m + 1]) / 2 }'; }

time_runs() {
  local name="$1" out="$work/$1.times"
  : > "$out"
  for _ in $(seq "$runs"); do
    local t0 t1
    t0="$(now_ns)"
    "run_$name" || { echo "$name: the run failed" >&2; return 1; }
    t1="$(now_ns)"
    echo $(((t1 - t0) / 1000)) >> "$out"
  done
  median < "$out"
}

for side in ours theirs; do
  "run_$side" || { echo "$side: the run failed" >&2; exit 1; }
  check "$work/$side.img" || { echo "$side: fsck.fat refused the image:" >&2; cat "$work/fsck.out" >&2; exit 1; }
done

ours="$(time_runs ours)"
theirs="$(time_runs theirs)"
echo "image size:                 $size ($sectors sectors), $runs runs each"
echo "datakite-format, median:    ${ours} us"
echo "sfdisk + mkfs.fat, median:  ${theirs} us"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours / theirs):      %.2f\n", a / b }'
