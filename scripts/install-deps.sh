#!/usr/bin/env bash
# Installs every Debian package that building, testing and running the project needs.
# Idempotent: asks apt only for what is missing, and runs apt-get update only then.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzzers (scripts/fuzz.sh): clang and its runtime libraries, libFuzzer among them
  clang libclang-rt-dev
  # locale sources, so that a test can make a decimal-comma locale with localedef
  locales
  # boot code
  nasm
  # UI toolkit and XML reader
  qt6-base-dev libpugixml-dev libicu-dev
  # independent referees of our images, and the benchmark's competitor
  dosfstools mtools fdisk file
  # the emulator that boots our images
  qemu-system-x86 seabios qemu-utils
  # a display for screenshots and the windowed run without a desktop
  xvfb xauth x11-apps
  # the virtual Datakite (usbredir) and the Linux guest it is tested in: the guest's kernel
  # and busybox are fetched with apt-get download and unpacked with dpkg-deb, modules.dep is
  # made with depmod (kmod), the initramfs with cpio, the kernel image unpacked with xz
  libusbredirparser-dev kmod cpio xz-utils
  # the real Linux machine: device discovery and hot-plug events; sd-bus, through which an
  # ordinary user's volume lock asks the disk service to unmount
  libudev-dev libsystemd-dev
  # the volume-lock test against a real disk service: a udev daemon, a bus, udisks2, and an
  # ext2 file system on a loop device (losetup) with a partition table
  udev dbus udisks2 e2fsprogs mount
  # the Debian package: manual pages from --help, and the checks of the package, its desktop
  # entries and its AppStream metainfo
  help2man dpkg-dev lintian desktop-file-utils appstream
  # finding the installed program's window (xwininfo) and its picture (xwd to PNG)
  netpbm x11-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
