#!/usr/bin/env bash
# Makes the guest's initramfs (cpio newc, gzip -1): busybox, the kernel modules the guest needs
# (in dependency order), /init (guest-init.sh), an ordinary user, and host programs with the
# shared libraries they load (ldd), so that our own programs run in the guest as they are.
#
#   make-initramfs.sh KERNEL_DIR OUT [--program HOST_PATH]... [--file HOST_PATH:GUEST_PATH]...
#
# KERNEL_DIR is what prepare-guest.sh printed. Programs land in /opt/zd/bin; files where asked.
set -euo pipefail

fail() { echo "make-initramfs: $*" >&2; exit 1; }
[ $# -ge 2 ] || fail "usage: make-initramfs.sh KERNEL_DIR OUT [--program PATH]... [--file SRC:DEST]..."
kernel=$1
out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
version=$(cat "$kernel/version")

stage=$(mktemp -d /tmp/zd-initramfs.XXXXXX)
trap 'rm -rf "$stage"' EXIT
chmod 0755 "$stage"
mkdir -p "$stage"/{bin,dev,etc,proc,sys,tmp,run,modules,opt/zd/bin,home/user}
cp "$kernel/busybox" "$stage/bin/busybox"
cp "$here/guest-init.sh" "$stage/init"
cp "$here/guest-agent.sh" "$stage/bin/zd-agent"
chmod 0755 "$stage/init" "$stage/bin/zd-agent"
printf 'root:x:0:0:root:/root:/bin/sh\nuser:x:1000:1000:user:/home/user:/bin/sh\n' > "$stage/etc/passwd"
printf 'root:x:0:\ndisk:x:6:\nuser:x:1000:\n' > "$stage/etc/group"
chown 1000:1000 "$stage/home/user" 2>/dev/null || chmod 0777 "$stage/home/user"

# The modules: USB host controller, storage (sd, sg), HID, the SATA controller of the system
# disk, and FAT with its code pages (tests mount a key's volume, as a desktop would).
# modprobe --show-depends lists each with what it needs first.
modules=(xhci-pci usb-storage uas sd_mod sg usbhid hid-generic ahci vfat nls_cp437 nls_ascii nls_utf8)
declare -A seen=()
index=0
for m in "${modules[@]}"; do
  while read -r verb path _; do
    [ "$verb" = insmod ] || continue
    name=$(basename "$path")
    [ -z "${seen[$name]:-}" ] || continue
    seen[$name]=1
    index=$((index + 1))
    cp "$path" "$stage/modules/$name"
    params=""
    # The storage driver waits a second for a device to settle unless told not to.
    [ "$name" = usb-storage.ko ] && params="delay_use=0"
    echo "$name $params" >> "$stage/modules/order"
  done < <(modprobe -d "$kernel/root" -S "$version" --show-depends "$m")
done
[ "$index" -gt 0 ] || fail "no modules found in $kernel/root"

# A host file and every shared library it loads, at the same paths.
add_with_libraries() {
  local src=$1 dest=$2
  mkdir -p "$stage/$(dirname "$dest")"
  cp -L "$src" "$stage/$dest"
  if ldd "$src" >/dev/null 2>&1; then
    ldd "$src" | awk '/=> \// { print $3 } /^\t\// { print $1 }' | while read -r lib; do
      [ -e "$stage$lib" ] || { mkdir -p "$stage$(dirname "$lib")"; cp -L "$lib" "$stage$lib"; }
    done
  fi
}
while [ $# -gt 0 ]; do
  case $1 in
    --program) [ -x "$2" ] || fail "no program $2"
               add_with_libraries "$2" "/opt/zd/bin/$(basename "$2")"
               # Debug information only fills the guest's memory (a sanitizer build's most).
               strip --strip-debug "$stage/opt/zd/bin/$(basename "$2")"; shift 2 ;;
    --file) add_with_libraries "${2%%:*}" "${2#*:}"; shift 2 ;;
    *) fail "unknown argument $1" ;;
  esac
done
# Debian's merged /usr: programs ask for /lib64/ld-linux-x86-64.so.2.
if [ -d "$stage/usr/lib64" ] && [ ! -e "$stage/lib64" ]; then ln -s usr/lib64 "$stage/lib64"; fi
if [ -d "$stage/usr/lib" ] && [ ! -e "$stage/lib" ]; then ln -s usr/lib "$stage/lib"; fi

(cd "$stage" && find . -print0 | cpio --null --create --format=newc --owner=+0:+0 --quiet) |
  gzip -1 > "$out.tmp"
mv "$out.tmp" "$out"
