#!/usr/bin/env bash
# Makes the guest's kernel and tools ready in a cache folder, once: Debian's current
# linux-image-amd64 and busybox-static, fetched with apt-get download (never a pinned version:
# superseded kernels leave the archive), unpacked with dpkg-deb, modules.dep made with depmod,
# and the kernel's uncompressed image taken out of vmlinuz (TCG boots it much faster).
#
#   prepare-guest.sh [CACHE]     default CACHE: ${XDG_CACHE_HOME:-~/.cache}/zuzu-doduzir/guest
#
# Prints the folder of the prepared kernel (CACHE/linux-image-VERSION), which holds vmlinux,
# root/ (the unpacked package, modules included) and busybox. Fails loudly, with the reason, when
# the archive cannot be reached.
set -euo pipefail

fail() { echo "prepare-guest: $*" >&2; exit 1; }

cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/zuzu-doduzir/guest}
mkdir -p "$cache"

resolve() { apt-cache depends linux-image-amd64 2>/dev/null |
            awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'; }
package=$(resolve || true)
if [ -z "$package" ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >&2 || true
  package=$(resolve || true)
fi
[ -n "$package" ] || fail "apt-cache knows no linux-image-amd64: run apt-get update"
version=${package#linux-image-}
dir="$cache/$package"

if [ ! -f "$dir/ready" ]; then
  # Only one preparation at a time (tests of several programs may start together).
  exec 9>"$cache/.lock"
  flock 9
fi
if [ ! -f "$dir/ready" ]; then
  rm -rf "$dir"
  # apt fetches as the unprivileged _apt user when run as root: give it a folder it may write
  # (the cache may lie in root's private home), or apt warns and fetches unsandboxed.
  fetch=$(mktemp -d /tmp/zd-guest-fetch.XXXXXX)
  trap 'rm -rf "$fetch"' EXIT
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$fetch"; fi
  (cd "$fetch" && apt-get download -q "$package" busybox-static >&2) ||
    fail "apt-get download $package busybox-static failed (is the Debian archive reachable?)"
  mkdir -p "$dir.tmp/root" "$dir.tmp/busybox"
  dpkg-deb -x "$fetch"/linux-image-*.deb "$dir.tmp/root"
  dpkg-deb -x "$fetch"/busybox-static_*.deb "$dir.tmp/busybox"
  depmod -b "$dir.tmp/root" "$version"
  cp "$dir.tmp/busybox/bin/busybox" "$dir.tmp/busybox.bin"
  rm -rf "$dir.tmp/busybox"
  mv "$dir.tmp/busybox.bin" "$dir.tmp/busybox"

  # vmlinuz is a boot stub around an xz stream; the stream is the ELF kernel.
  vmlinuz="$dir.tmp/root/boot/vmlinuz-$version"
  offset=$(LC_ALL=C grep -obUaP '\xFD7zXZ\x00' "$vmlinuz" | head -n 1 | cut -d: -f1)
  [ -n "$offset" ] || fail "no xz stream in $vmlinuz"
  tail -c +$((offset + 1)) "$vmlinuz" | xz -dcq > "$dir.tmp/vmlinux" 2>/dev/null || true
  [ "$(head -c 4 "$dir.tmp/vmlinux" | od -An -c | tr -d ' ')" = '177ELF' ] ||
    fail "the kernel in $vmlinuz did not unpack"
  echo "$version" > "$dir.tmp/version"
  mv "$dir.tmp" "$dir"
  touch "$dir/ready"
fi
echo "$dir"
