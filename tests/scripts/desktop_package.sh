#!/bin/bash
# The Debian package: built from a copy of the tree with dpkg-buildpackage, clean under
# lintian, installed into a throwaway root with `dpkg --root`, and the installed program
# played headless from there on its installed data (the same picture as the build's own
# program), with its menu entry, metadata, icons, manual page and copyright in place;
# removed again, it leaves nothing behind.
# Usage: desktop_package.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA=$2
SRC=$3
APP=io.github.covertgame.covert
. "$(dirname "$0")/lib/checks.sh"
need_tools dpkg-buildpackage dpkg-deb dpkg lintian
# Within a package build's own tests (dpkg-buildpackage sets this) the package is being
# made already.
if [ -n "${DEB_RULES_REQUIRES_ROOT:-}" ]; then
    echo "skipped: inside dpkg-buildpackage"
    exit 0
fi

# The tree as a clean checkout has it (with the changes not yet committed), no build folders.
mkdir -p "$WORK/src/covert"
if git -C "$SRC" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$SRC" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$WORK/src/covert")
else
    tar -C "$SRC" --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$WORK/src/covert" -xf -
fi
# The suite has run the tests already; two jobs, as the rest of the suite runs beside it.
if (cd "$WORK/src/covert" && DEB_BUILD_OPTIONS="nocheck parallel=2" dpkg-buildpackage -b -uc -us -Pnocheck \
        >"$WORK/build.log" 2>&1); then
    pass "dpkg-buildpackage builds the packages"
else
    tail -30 "$WORK/build.log"
    fail "dpkg-buildpackage"
    finish "package"
fi
DEB=$(ls "$WORK"/src/covert_*_*.deb)
DATA_DEB=$(ls "$WORK"/src/covert-data_*_all.deb)

# lintian, informational and pedantic tags included.
lintian -I --pedantic "$WORK"/src/covert_*.changes 2>&1 | grep -v 'running with root privileges' >"$WORK/lintian.txt"
[ ! -s "$WORK/lintian.txt" ] && pass "lintian -I --pedantic: no tags" || fail "lintian: $(cat "$WORK/lintian.txt")"

# Library dependencies from the libraries the program links, and the data package.
depends=$(dpkg-deb -f "$DEB" Depends)
for lib in libsdl1.2debian libsdl-mixer1.2 libpng16-16 libc6 covert-data; do
    grep -q "$lib" <<<"$depends" || fail "covert does not depend on $lib: $depends"
done
pass "covert depends on $depends"

# A throwaway root with an empty dpkg database; the libraries are the machine's own.
ROOT=$WORK/root
mkdir -p "$ROOT/var/lib/dpkg/info" "$ROOT/var/lib/dpkg/updates" "$ROOT/var/lib/dpkg/triggers"
: >"$ROOT/var/lib/dpkg/status"
if dpkg --root="$ROOT" --force-depends --force-not-root -i "$DATA_DEB" "$DEB" >"$WORK/dpkg.log" 2>&1 &&
    [ "$(dpkg-query --admindir="$ROOT/var/lib/dpkg" -W -f='${Status}' covert)" = "install ok installed" ]; then
    pass "dpkg --root installs covert and covert-data"
else
    cat "$WORK/dpkg.log"
    fail "dpkg --root -i"
fi

"$BIN" --headless --frames 60 --data "$(dirname "$DATA")" --screenshot 59:"$WORK/reference.png" >/dev/null 2>&1 ||
    fail "reference run"
if plays_installed "$ROOT/usr/games/covert"; then
    pass "the installed /usr/games/covert plays on /usr/share/games/covert/data, found from its own place"
else
    fail "the installed program does not play on its data: $(cat "$WORK/installed.err")"
fi
[ -f "$ROOT/usr/share/games/covert/data/screens.dat" ] && [ ! -e "$ROOT/usr/bin" ] &&
    pass "program in /usr/games, data in /usr/share/games" || fail "the installed tree is not laid out as Debian's games"

# What the desktop and the software centre read.
if command -v desktop-file-validate >/dev/null 2>&1; then
    out=$(desktop-file-validate "$ROOT/usr/share/applications/$APP.desktop" 2>&1)
    [ -z "$out" ] && pass "desktop entry valid" || fail "desktop-file-validate: $out"
fi
if command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --pedantic --no-net "$ROOT/usr/share/metainfo/$APP.metainfo.xml" >"$WORK/as.log" 2>&1 &&
        ! grep -q '^[EWIP]:' "$WORK/as.log" && pass "appstreamcli validate --pedantic: clean" ||
        fail "appstreamcli: $(cat "$WORK/as.log")"
fi
for icon in 32x32/apps/$APP.png 48x48/apps/$APP.png 64x64/apps/$APP.png 128x128/apps/$APP.png \
    256x256/apps/$APP.png scalable/apps/$APP.svg; do
    [ -s "$ROOT/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done
pass "icons 32 to 256 px and scalable"
[ -s "$ROOT/usr/share/man/man6/covert.6.gz" ] && zcat "$ROOT/usr/share/man/man6/covert.6.gz" | grep -q 'share/games/covert/data' &&
    pass "man page in section 6, naming the data folder" || fail "no man6/covert.6.gz naming share/games/covert/data"
for p in covert covert-data; do
    grep -q '^License: Expat' "$ROOT/usr/share/doc/$p/copyright" 2>/dev/null && grep -q 'Permission is hereby granted' \
        "$ROOT/usr/share/doc/$p/copyright" || fail "no copyright and licence for $p"
done
pass "copyright and licence in /usr/share/doc"

# Removed again, nothing is left outside dpkg's own folder.
dpkg --root="$ROOT" --force-depends --force-not-root --purge covert covert-data >>"$WORK/dpkg.log" 2>&1
left=$(cd "$ROOT" && find . -path ./var -prune -o -type f -print | head -3)
[ -z "$left" ] && pass "dpkg --purge leaves nothing behind" || fail "left after purge: $left"

finish "package"
