#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from this build's programs, checked by
# lintian, installed into a fresh root, its programs run from there (the simulated PC's window
# started from its desktop entry on a virtual display), then purged, leaving nothing behind.
#   package-install-test.sh BUILD_DIR VERSION [FILE]...
# FILEs (relative to the root) must be installed too, beyond what every package holds.
# The screenshot of the installed window is left in the current folder, for a person to look at.
set -euo pipefail
build=$1
version=$2
shift 2
here=$PWD
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zd-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== [${SECONDS}s] $*"; }

step "package from $build"
# Packed with gzip instead of the release's xz: a test build's programs are large (sanitizers,
# debug builds), and xz takes minutes on them where gzip takes seconds.
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
    >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log"; fail "cpack"; }
deb=$(echo "$scratch"/out/zuzu-doduzir_"$version"_*.deb)
[ -f "$deb" ] || fail "no package for version $version in $scratch/out"

step "lintian"
lintian_ok=1
lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1 || lintian_ok=0
grep -v "running with root privileges" "$scratch/lintian.txt" || true
[ "$lintian_ok" = 1 ] || fail "lintian reports errors"

step "dependencies from dpkg-shlibdeps"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends"
for needed in libc6 libqt6widgets6 qt6-qpa-plugins; do
    [[ ",$depends" == *", $needed"* || "$depends" == "$needed"* ]] || fail "Depends lacks $needed"
done

step "install into a fresh root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
: >"$root/var/lib/dpkg/status"
# The fresh root holds none of the dependencies: the programs run on this machine's libraries.
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
expected=(usr/bin/datakite-format usr/bin/zuzu-doduzir-sim
    usr/share/man/man1/datakite-format.1.gz usr/share/man/man1/zuzu-doduzir-sim.1.gz
    usr/share/applications/com.kolvanex.ZuzuDoduzir.Sim.desktop
    usr/share/metainfo/com.kolvanex.ZuzuDoduzir.Sim.metainfo.xml
    usr/share/doc/zuzu-doduzir/copyright usr/share/doc/zuzu-doduzir/changelog.gz "$@")
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/zuzu-doduzir.png")
done
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "not installed: /$file"
done
# Each icon is drawn at its theme folder's size.
for size in 16 22 24 32 48 64 128 256; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/zuzu-doduzir.png
    pngtopnm "$icon" >"$scratch/icon.pnm" 2>/dev/null || fail "$icon is no PNG"
    dimensions=$(pnmfile "$scratch/icon.pnm")
    [[ "$dimensions" == *" $size by $size "* ]] || fail "$icon is not $size by $size: $dimensions"
done
[ "$(dpkg-query --root="$root" -W -f='${Status}' zuzu-doduzir)" = "install ok installed" ] ||
    fail "dpkg does not count the package as installed"

step "the installed programs"
unset LD_LIBRARY_PATH
out=$("$root/usr/bin/datakite-format" --version)
echo "$out"
[ "$out" = "datakite-format (Zuzu Doduzir) $version" ] || fail "datakite-format --version: $out"
"$root/usr/bin/zuzu-doduzir-sim" --help >"$scratch/help.txt" || fail "zuzu-doduzir-sim --help"
head -1 "$scratch/help.txt"
grep -q "^Usage: zuzu-doduzir-sim" "$scratch/help.txt" || fail "zuzu-doduzir-sim --help: no usage"
# The manual page is the program's own help text.
manual=$(zcat "$root/usr/share/man/man1/zuzu-doduzir-sim.1.gz")
[[ "$manual" == *'\fB\-\-screenshots\fR DIR'* ]] ||
    fail "the manual page of zuzu-doduzir-sim lacks its options"

step "the window, started from the desktop entry's command line"
desktop=$root/usr/share/applications/com.kolvanex.ZuzuDoduzir.Sim.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | sed 's/ %[fFuUick]//g')
read -ra command <<<"$exec_line"
echo "Exec=$exec_line"
export PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=xcb XDG_CACHE_HOME="$scratch/cache"
export ZD_PRIVATE_SPACE="$scratch/space"
shot="$here/zuzu-doduzir-sim-installed.png"
rm -f "$shot"
# The display's own script: start the program, wait for its window to show the key, take the
# picture, end the program. Waiting is polling for an event, bounded so that a broken start
# fails instead of hanging.
cat >"$scratch/on-display.sh" <<'SCRIPT'
set -u
shot=$1; shift
"$@" >"$(dirname "$shot")/window.log" 2>&1 &
pid=$!
title=""
for _ in $(seq 300); do
    title=$(xwininfo -root -tree 2>/dev/null | grep -o '"Datakite Zuzu Doduzir E:[^"]*"' | head -1)
    [ -n "$title" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
exe=$(readlink "/proc/$pid/exe" 2>/dev/null)
[ -n "$title" ] && xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "title=$title"
echo "exe=$exe"
SCRIPT
xvfb-run -a -s "-screen 0 800x600x24" bash "$scratch/on-display.sh" "$scratch/shot.png" \
    "${command[@]}" >"$scratch/display.txt" 2>&1 || true
cat "$scratch/display.txt"
grep -q '^title="Datakite Zuzu Doduzir E:' "$scratch/display.txt" ||
    { cat "$scratch/window.log" 2>/dev/null; fail "no window showing the key"; }
grep -qx "exe=$root/usr/bin/zuzu-doduzir-sim" "$scratch/display.txt" ||
    fail "the window was not the installed program's"
[ -s "$scratch/shot.png" ] || fail "no screenshot"
cp "$scratch/shot.png" "$shot"
echo "screenshot: $shot"

step "purge"
dpkg --root="$root" --force-not-root -P zuzu-doduzir >"$scratch/dpkg.log" 2>&1 ||
    { cat "$scratch/dpkg.log"; fail "dpkg -P"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' -not -path './var/log' \
    -not -path './var/log/*')
[ -z "$left" ] || fail "left behind after purge: $left"
leftover=$(find "$root/var/lib/dpkg/info" -name 'zuzu-doduzir.*')
[ -z "$leftover" ] || fail "dpkg still keeps the package's records: $leftover"
status=$(dpkg-query --root="$root" -W -f='${Status}' zuzu-doduzir 2>/dev/null || true)
[[ -z "$status" || "$status" == *not-installed ]] || fail "the package is still known: $status"
echo "PASS"
