#!/usr/bin/env bash
# The desktop entries and the AppStream metainfo pass their own validators, and every desktop
# entry names the icon the package installs and a program it installs.
#   packaging-data-test.sh PACKAGING_SOURCE_DIR PACKAGING_BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
status=0
for entry in "$source_dir"/*.desktop; do
    if desktop-file-validate "$entry"; then echo "ok: $(basename "$entry")"; else status=1; fi
    grep -qx 'Icon=zuzu-doduzir' "$entry" || { echo "FAIL: $entry names another icon"; status=1; }
    grep -qx 'Exec=zuzu-doduzir\(-sim\)\?' "$entry" ||
        { echo "FAIL: $entry starts no program of the package"; status=1; }
done
for info in "$build_dir"/*.metainfo.xml; do
    appstreamcli validate --no-net --pedantic "$info" || status=1
done
exit $status
