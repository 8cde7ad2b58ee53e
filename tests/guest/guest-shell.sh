#!/usr/bin/env bash
# Boots the test guest with one virtual Datakite and a plain USB stick, and gives you a root
# shell on its serial console, to try things by hand. Leave with "poweroff -f" (or Ctrl-A X).
#
#   tests/guest/guest-shell.sh [--build DIR] [--image FILE] [--program PATH]... [-- KEY OPTIONS]
#
# DIR is the build folder (default: build); FILE the key's image (default: a fresh 64 MiB one
# in a temporary folder). KEY OPTIONS go to virtual-datakite (--firmware 2.51, --serial ...).
# The guest's /opt/zd/bin (on PATH) holds zd-guest-probe and every --program given.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=build
image=""
programs=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --image) image=$2; shift 2 ;;
    --program) programs+=(--program "$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "guest-shell: unknown argument $1" >&2; exit 2 ;;
  esac
done
vdk="$build/tools/virtual-datakite/virtual-datakite"
probe="$build/tests/guest/zd-guest-probe"
[ -x "$vdk" ] && [ -x "$probe" ] ||
  { echo "guest-shell: build first: cmake --build $build --target virtual-datakite zd-guest-probe" >&2; exit 2; }

kernel=$("$here/prepare-guest.sh")
work=$(mktemp -d /tmp/zd-guest-shell.XXXXXX)
cleanup() { [ -n "${device:-}" ] && kill "$device" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
"$here/make-initramfs.sh" "$kernel" "$work/initrd.gz" --program "$probe" "${programs[@]}"
size=()
if [ -z "$image" ]; then image="$work/key.img"; size=(--size 64M); fi
truncate -s 16M "$work/stick.img"
truncate -s 32M "$work/system.img"

timeout 3600 "$vdk" --socket "$work/key.sock" --image "$image" "${size[@]}" \
  --command-log "$work/commands.log" "$@" &
device=$!
for _ in $(seq 100); do [ -S "$work/key.sock" ] && break; sleep 0.05; done
accel=(-accel tcg -cpu max)
if grep -qE ' (vmx|svm)' /proc/cpuinfo && [ -w /dev/kvm ]; then accel=(-accel kvm -cpu host); fi
echo "guest-shell: the key's commands are logged in $work/commands.log; Ctrl-A X leaves QEMU" >&2
timeout 3600 qemu-system-x86_64 "${accel[@]}" -m 384 -smp 1 -nodefaults -no-user-config -nic none \
  -kernel "$kernel/vmlinux" -initrd "$work/initrd.gz" -display none -no-reboot \
  -append "console=ttyS0 quiet zd.disks=3 zd.hidraw=1 zd.shell=1" -serial mon:stdio \
  -device qemu-xhci,id=xhci,p2=8,p3=8 \
  -drive if=none,id=system,format=raw,file="$work/system.img" \
  -device ahci,id=ahci -device ide-hd,drive=system,bus=ahci.0 \
  -drive if=none,id=stick,format=raw,file="$work/stick.img" -device usb-storage,bus=xhci.0,drive=stick \
  -chardev socket,id=key,path="$work/key.sock" -device usb-redir,bus=xhci.0,chardev=key
