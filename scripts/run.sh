#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on a simulated PC, where one
# simulated Datakite is plugged in a second after the window opens. Arguments go to the
# program (scripts/run.sh --help lists them).
#   ZD_XVFB=1 scripts/run.sh    runs it on a virtual display (xvfb-run) when there is no display
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_BUILD_TESTS=OFF >/dev/null
cmake --build build-run --target zuzu-doduzir-sim
program=build-run/tools/zuzu-doduzir-sim/zuzu-doduzir-sim

for arg in "$@"; do
  if [ "$arg" = --help ] || [ "$arg" = -h ]; then exec "$program" "$@"; fi
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  if [ "${ZD_XVFB:-0}" = 1 ]; then
    exec xvfb-run -a "$program" "$@"
  fi
  cat >&2 <<'TEXT'
run.sh: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set).
  Start it from a desktop session, or run it on a virtual display:  ZD_XVFB=1 scripts/run.sh
  (the window is then invisible; add --screenshots DIR to see what it showed).
TEXT
  exit 1
fi
exec "$program" "$@"
