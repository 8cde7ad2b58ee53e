#!/usr/bin/env bash
# Every program says the project's version for --version, in one form, and ends with 0.
#   program-versions-test.sh VERSION NAME PATH [NAME PATH]...
set -euo pipefail
version=$1
shift
status=0
while [ $# -ge 2 ]; do
    name=$1 path=$2
    shift 2
    out=$("$path" --version) || { echo "FAIL: $name --version ends with $?"; status=1; continue; }
    if [ "$out" = "$name (Zuzu Doduzir) $version" ]; then
        echo "ok: $out"
    else
        echo "FAIL: $name --version says \"$out\""
        status=1
    fi
done
exit $status
