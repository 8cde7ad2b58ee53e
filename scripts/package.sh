#!/usr/bin/env bash
# Makes the Debian package: a Release build without tests in build-package/, with Debian's
# hardening flags, then CPack (cmake/ZdPackaging.cmake). Prints the package's path.
#   scripts/package.sh
#   sudo apt install ./build-package/zuzu-doduzir_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# CMake reads no CPPFLAGS: the preprocessor's flags (fortified functions) go with the compiler's.
cppflags=$(dpkg-buildflags --get CPPFLAGS)
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

build=build-package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2
cmake --build "$build" --target package >/dev/null
ls "$PWD/$build"/zuzu-doduzir_*.deb
