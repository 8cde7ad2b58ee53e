#!/usr/bin/env bash
# Takes the README's pictures again: builds zuzu-doduzir-sim, runs it on a virtual display
# (Xvfb) in its screenshot mode with a fresh simulated Datakite, and saves the PNGs in
# docs/screenshots (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshots}"
scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_BUILD_TESTS=OFF >/dev/null
cmake --build build-run --target zuzu-doduzir-sim
cache="$(mktemp -d)"
trap 'rm -rf "$cache"' EXIT
mkdir -p "$out"
XDG_CACHE_HOME="$cache" xvfb-run -a -s "-screen 0 1024x768x24" \
  build-run/tools/zuzu-doduzir-sim/zuzu-doduzir-sim --screenshots "$out"
