#!/usr/bin/env bash
# Times, in the Linux test guest, a quick format of a 1 GiB virtual Datakite by
# datakite-format --device against sfdisk + mkfs.fat on a 1 GiB plain USB stick, as whole
# processes, N runs each, and prints the medians and their ratio. Then the bytes one format
# wrote to the key (from the virtual key's command log: good WRITE(10)s, the kernel's own
# writes of the label included) against the layout's minimum (MBR, reserved sectors, the FATs,
# the root directory), worked out from the boot sector the format left.
#
#   scripts/bench-guest.sh [--build DIR] [--runs N] [--size SIZE]
#
# DIR is a configured build folder (default: build); the programs it needs are built there
# first. The guest runs under TCG unless the processor offers hardware virtualisation, so the
# absolute times are the emulator's; the ratio is what compares.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
runs=5
size=1G
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) echo "bench-guest: unknown argument $1" >&2; exit 2 ;;
  esac
done
for program in sfdisk mkfs.fat qemu-system-x86_64; do
  command -v "$program" >/dev/null ||
    { echo "bench-guest: missing $program (scripts/install-deps.sh)" >&2; exit 1; }
done
ninja -C "$build" datakite-format virtual-datakite >&2
tool=$build/tools/datakite-format/datakite-format
vdk=$build/tools/virtual-datakite/virtual-datakite

kernel=$("$root/tests/guest/prepare-guest.sh")
work=$(mktemp -d /tmp/zd-bench-guest.XXXXXX)
device=""
cleanup() { if [ -n "$device" ]; then kill "$device" 2>/dev/null || true; fi; rm -rf "$work"; }
trap cleanup EXIT

# The guest's side: find the key (USB vendor 3a1d) and the stick, then time both sides.
cat > "$work/bench.sh" <<EOF
runs=$runs
EOF
cat >> "$work/bench.sh" <<'EOF'
vendor() { p=$(readlink -f "/sys/block/$1/device"); while [ -n "$p" ] && [ ! -f "$p/idVendor" ]; do p=${p%/*}; done; cat "$p/idVendor" 2>/dev/null; }
for b in /sys/block/sd*; do
  n=${b##*/}
  case $(readlink -f "$b") in *usb*) if [ "$(vendor "$n")" = 3a1d ]; then key=$n; else stick=$n; fi ;; esac
done
[ -n "$key" ] && [ -n "$stick" ] || { echo "bench: no key or no stick"; exit 1; }
sectors=$(cat "/sys/block/$stick/size")
now() { cut -d' ' -f1 /proc/uptime; }
i=1
while [ $i -le $runs ]; do
  t0=$(now)
  datakite-format --device auto --yes --label BENCH </dev/null >/tmp/ours.out 2>&1 || { cat /tmp/ours.out; exit 1; }
  t1=$(now)
  printf 'start=63, type=e, bootable\n' | sfdisk --quiet "/dev/$stick" >/dev/null 2>&1 &&
    mkfs.fat -I -F 16 -n BENCH -h 63 --offset 63 "/dev/$stick" $(((sectors - 63) / 2)) >/dev/null 2>&1 ||
    { echo "bench: sfdisk + mkfs.fat failed"; exit 1; }
  sync
  t2=$(now)
  echo "bench ours $t0 $t1"
  echo "bench theirs $t1 $t2"
  i=$((i + 1))
done
EOF

"$root/tests/guest/make-initramfs.sh" "$kernel" "$work/initrd.gz" --program "$tool" \
  --program "$(command -v sfdisk)" --program "$(command -v mkfs.fat)" \
  --file "$work/bench.sh:/opt/zd/bench.sh"
truncate -s "$size" "$work/stick.img"
truncate -s 32M "$work/system.img"
timeout 3600 "$vdk" --socket "$work/key.sock" --image "$work/key.img" --size "$size" \
  --serial BENCH00000000001 --command-log "$work/commands.log" >"$work/key.log" 2>&1 &
device=$!
for _ in $(seq 200); do [ -S "$work/key.sock" ] && break; sleep 0.05; done
accel=(-accel tcg -cpu max)
if grep -qE ' (vmx|svm)' /proc/cpuinfo && [ -w /dev/kvm ]; then accel=(-accel kvm -cpu host); fi
timeout 3600 qemu-system-x86_64 "${accel[@]}" -m 512 -smp 1 -nodefaults -no-user-config -nic none \
  -kernel "$kernel/vmlinux" -initrd "$work/initrd.gz" -display none -no-reboot \
  -append "console=ttyS0 quiet zd.disks=3 zd.hidraw=1 zd.script=/opt/zd/bench.sh" \
  -serial "file:$work/console.log" \
  -device qemu-xhci,id=xhci,p2=8,p3=8 \
  -drive if=none,id=system,format=raw,file="$work/system.img" \
  -device ahci,id=ahci -device ide-hd,drive=system,bus=ahci.0 \
  -drive if=none,id=stick,format=raw,file="$work/stick.img" -device usb-storage,bus=xhci.0,drive=stick \
  -chardev socket,id=key,path="$work/key.sock" -device usb-redir,bus=xhci.0,chardev=key
grep -q "script ended with status 0" "$work/console.log" ||
  { echo "bench-guest: the guest's runs failed:" >&2; tail -20 "$work/console.log" >&2; exit 1; }

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours=$(awk '$1 == "bench" && $2 == "ours" { print $4 - $3 }' "$work/console.log" | median)
theirs=$(awk '$1 == "bench" && $2 == "theirs" { print $4 - $3 }' "$work/console.log" | median)
echo "runs: $runs each, $size, in the guest ($(uname -m), ${accel[1]})"
echo "datakite-format --device auto: median $ours s"
echo "sfdisk + mkfs.fat:             median $theirs s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio (ours / theirs):         %.2f\n", a / b }'

# The layout's minimum from the key's boot sector.
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }
u8() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
start=$(( $(u16 "$work/key.img" 454) + 65536 * $(u16 "$work/key.img" 456) ))
boot=$((start * 512))
reserved=$(u16 "$work/key.img" $((boot + 14)))
fats=$(u8 "$work/key.img" $((boot + 16)))
rootEntries=$(u16 "$work/key.img" $((boot + 17)))
fatSectors=$(u16 "$work/key.img" $((boot + 22)))
minimum=$(( 512 + reserved * 512 + fats * fatSectors * 512 + rootEntries * 32 ))
written=$(awk '/ cdb=2a/ && / status=good/ { sub(/.*moved=/, ""); sum += $1 } END { print sum + 0 }' \
  "$work/commands.log")
echo "bytes written to the key per format: $((written / runs)) (all $runs runs: $written)"
echo "layout's minimum: $minimum (MBR 512, $reserved reserved, $fats FATs of $fatSectors sectors, $rootEntries root entries)"
awk -v w="$((written / runs))" -v m="$minimum" 'BEGIN { printf "written / minimum: %.2f\n", w / m }'
