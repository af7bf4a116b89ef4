#!/bin/bash
# `cmake --install` of the build: staged with DESTDIR, and relocated with --prefix (alone
# and with DESTDIR). Each time the program, every built data file where the program finds
# it from its own place, a valid desktop entry and metadata, the icons at their sizes, and
# a manual page that renders cleanly within 80 columns and lists every option of --help.
# The installs go through the build's one component, so they write their own manifest
# (install_manifest_Unspecified.txt, removed again) and leave the user's
# install_manifest.txt as it was.
# Usage: desktop_install.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA=$2
BUILD=$(dirname "$BIN")
APP=io.github.covertgame.covert

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    echo "skipped: $BUILD is not a CMake build directory"
    exit 0
fi
. "$(dirname "$0")/lib/checks.sh"
OWN_MANIFEST=$BUILD/install_manifest_Unspecified.txt
trap 'rm -rf "$WORK" "$OWN_MANIFEST"' EXIT
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

manifest_state() { if [ -f "$BUILD/install_manifest.txt" ]; then md5sum <"$BUILD/install_manifest.txt"; else echo none; fi; }
USER_MANIFEST=$(manifest_state)

# do_install NAME [cmake --install options]: keeps the list of installed files in
# $WORK/NAME.files.
do_install() {
    local name=$1
    shift
    if ! cmake --install "$BUILD" --component Unspecified "$@" >"$WORK/$name.log" 2>&1; then
        cat "$WORK/$name.log"
        fail "cmake --install $*"
        return 1
    fi
    cp "$OWN_MANIFEST" "$WORK/$name.files"
}

# Every destination relative to the prefix. An absolute one would put files outside
# the test's folders (into the real /usr/local), so the test stops there.
absolute=$(find "$BUILD" -name cmake_install.cmake -exec grep -h 'file(INSTALL DESTINATION "/' {} + |
    sed 's/.*DESTINATION "\([^"]*\)".*/\1/' | sort -u | head -3)
if [ -n "$absolute" ]; then
    echo "FAIL: install destinations outside the prefix: $absolute"
    exit 1
fi
pass "every install destination is relative to the prefix"

# The reference picture: pass 59 of the build's own program on the built data.
"$BIN" --headless --frames 60 --data "$(dirname "$DATA")" --screenshot 59:"$WORK/reference.png" >/dev/null 2>&1 ||
    fail "reference run"

PREFIX=$(cache CMAKE_INSTALL_PREFIX)
DATADIR=$(cache CMAKE_INSTALL_DATADIR)
MANDIR=$(cache CMAKE_INSTALL_MANDIR)
case "$DATADIR" in /*) DATADIR=${DATADIR#"$PREFIX"/} ;; esac
case "$MANDIR" in /*) MANDIR=${MANDIR#"$PREFIX"/} ;; esac
DATADIR=${DATADIR:-share}
# The program's folder and the game's data folder, as this build installs them (a
# distribution's games: games/ and share/games/covert).
BINDIR=$(cache CMAKE_INSTALL_BINDIR)
BINDIR=${BINDIR:-bin}
GAMEDIR=$(cache COVERT_INSTALL_DATA_DIR)
GAMEDIR=${GAMEDIR:-$DATADIR/covert}
MANDIR=${MANDIR:-share/man}

# Three installations: where each puts its files (ROOT: the prefix as seen from here).
DESTDIR=$WORK/stage do_install staged
do_install moved --prefix "$WORK/moved"
DESTDIR=$WORK/both do_install both --prefix /opt/covert
# Each line: name, prefix, DESTDIR. The manifest names the files below the prefix; they
# must be there (under DESTDIR), and nowhere else.
while IFS='|' read -r name prefix destdir; do
    [ -f "$WORK/$name.files" ] || continue
    outside=$(grep -v -F "$prefix/" "$WORK/$name.files" | head -3)
    missing=$(while read -r f; do [ -e "$destdir$f" ] || echo "$destdir$f"; done <"$WORK/$name.files" | head -3)
    [ -z "$outside" ] && [ -z "$missing" ] && pass "$name: all $(wc -l <"$WORK/$name.files") files in $destdir$prefix" ||
        fail "$name: outside $prefix: $outside; missing: $missing"
done <<CASES
staged|$PREFIX|$WORK/stage
moved|$WORK/moved|
both|/opt/covert|$WORK/both
CASES
[ "$(manifest_state)" = "$USER_MANIFEST" ] && pass "the build's install_manifest.txt is untouched" ||
    fail "the tests changed $BUILD/install_manifest.txt"

# check_program ROOT: the program and data of the installation whose prefix is at ROOT.
check_program() {
ROOT=$1
# The program, run from a folder with no data, finds the installed data from where it is.
if [ -x "$ROOT/$BINDIR/covert" ] && "$ROOT/$BINDIR/covert" --version | grep -q '^covert '; then
    pass "$BINDIR/covert runs"
else
    fail "no working $ROOT/$BINDIR/covert"
fi
GAME_DATA=$ROOT/$GAMEDIR/data
count=0
for f in "$DATA"/*; do
    [ -f "$f" ] || continue
    count=$((count + 1))
    cmp -s "$f" "$GAME_DATA/$(basename "$f")" || fail "data file $(basename "$f") not installed intact"
done
pass "$count built data files installed in $GAMEDIR/data"
if plays_installed "$ROOT/$BINDIR/covert"; then
    pass "the installed program plays on its installed data, found from its own place"
else
    fail "the installed program does not find its data: $(cat "$WORK/installed.err")"
fi
}

for root in "$WORK/stage$PREFIX" "$WORK/moved" "$WORK/both/opt/covert"; do
    echo "== $root"
    check_program "$root"
done

# The rest of the installation, as staged.
ROOT=$WORK/stage$PREFIX
# Desktop entry and metadata.
DESKTOP=$ROOT/$DATADIR/applications/$APP.desktop
if [ -f "$DESKTOP" ]; then
    grep -qx 'Categories=Game;ActionGame;' "$DESKTOP" && pass "desktop entry categories" || fail "desktop entry categories"
    grep -qx "Icon=$APP" "$DESKTOP" && grep -qx 'Exec=covert' "$DESKTOP" && pass "desktop entry icon and command" ||
        fail "desktop entry Icon/Exec"
    if command -v desktop-file-validate >/dev/null 2>&1; then
        out=$(desktop-file-validate "$DESKTOP" 2>&1)
        [ -z "$out" ] && pass "desktop-file-validate" || fail "desktop-file-validate: $out"
    else
        echo "skipped: desktop-file-validate is not installed"
    fi
else
    fail "no $DATADIR/applications/$APP.desktop"
fi
METAINFO=$ROOT/$DATADIR/metainfo/$APP.metainfo.xml
# The licence, installed, and named in the metadata as the licence file names itself.
DOCDIR=$(cache CMAKE_INSTALL_DOCDIR)
DOCDIR=${DOCDIR:-$DATADIR/doc/covert}
if cmp -s "$ROOT/$DOCDIR/LICENSE" "$3/LICENSE"; then
    spdx=$(head -1 "$3/LICENSE" | sed -n 's/^\([A-Za-z0-9.-]*\) License$/\1/p')
    grep -qx "  <project_license>$spdx</project_license>" "$METAINFO" 2>/dev/null &&
        pass "LICENSE installed in $DOCDIR, its licence ($spdx) named in the metainfo" ||
        fail "the metainfo does not name the licence '$spdx' of LICENSE"
else
    fail "LICENSE not installed in $DOCDIR"
fi
if [ ! -f "$METAINFO" ]; then
    fail "no metainfo file"
elif command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --pedantic --no-net "$METAINFO" >"$WORK/as.log" 2>&1 && ! grep -q '^[EWIP]:' "$WORK/as.log" &&
        pass "appstreamcli validate --pedantic: clean" ||
        fail "appstreamcli validate: $(cat "$WORK/as.log")"
fi

# Icons: square RGBA pictures at each size.
for size in 32 48 64 128 256; do
    icon=$ROOT/$DATADIR/icons/hicolor/${size}x${size}/apps/$APP.png
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif command -v identify >/dev/null 2>&1; then
        got=$(identify -format '%wx%h %[channels]' "$icon")
        case "$got" in
        "${size}x${size} srgba" | "${size}x${size} rgba") pass "icon ${size}x${size}" ;;
        *) fail "icon ${size}x${size} is '$got'" ;;
        esac
    fi
done

# The scalable icon is the same picture: its squares, drawn at each PNG's size with the
# colour each covers a pixel with (weighted by area and alpha), give that PNG; so the
# whole multiples are its sharp enlargements and 48 px is what a renderer draws.
SVG=$ROOT/$DATADIR/icons/hicolor/scalable/apps/$APP.svg
if [ ! -s "$SVG" ]; then
    fail "no scalable icon"
elif command -v convert >/dev/null 2>&1; then
    for size in 32 48 64 256; do
        convert "$ROOT/$DATADIR/icons/hicolor/${size}x${size}/apps/$APP.png" -depth 8 rgba:"$WORK/icon$size.rgba"
    done
    if python3 - "$SVG" "$WORK" <<'PY'; then
import re, sys
import xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
n = int(svg.get('width'))
assert svg.get('viewBox') == '0 0 %d %d' % (n, n), 'viewBox'
grid = [[None] * n for _ in range(n)]
for path in svg.iter('{http://www.w3.org/2000/svg}path'):
    colour = tuple(int(path.get('fill')[i:i + 2], 16) for i in (1, 3, 5))
    for x0, y0, x1, y1, x2 in re.findall(r'M(\d+) (\d+)H(\d+)V(\d+)H(\d+)Z', path.get('d')):
        x0, y0, x1, y1 = int(x0), int(y0), int(x1), int(y1)
        assert y1 == y0 + 1 and int(x2) == x0, 'a square run'
        for x in range(x0, x1):
            grid[y0][x] = colour
bad = []
for size in (32, 48, 64, 256):
    png = open('%s/icon%d.rgba' % (sys.argv[2], size), 'rb').read()
    f = n / size
    for oy in range(size):
        for ox in range(size):
            area = alpha = 0.0
            rgb = [0.0, 0.0, 0.0]
            for y in range(int(oy * f), min(n, int((oy + 1) * f + 0.999))):
                for x in range(int(ox * f), min(n, int((ox + 1) * f + 0.999))):
                    w = max(0, min(x + 1, (ox + 1) * f) - max(x, ox * f)) * max(0, min(y + 1, (oy + 1) * f) - max(y, oy * f))
                    area += w
                    if grid[y][x]:
                        alpha += w
                        rgb = [c + w * g for c, g in zip(rgb, grid[y][x])]
            want = [c / alpha if alpha else 0 for c in rgb] + [255 * alpha / area]
            got = png[4 * (oy * size + ox):4 * (oy * size + ox) + 4]
            channels = range(4) if want[3] else (3,)
            if any(abs(got[c] - want[c]) > 1 for c in channels):
                bad.append('%d px at %d,%d: %s, not %s' % (size, ox, oy, list(got), [round(v) for v in want]))
if bad:
    sys.exit('%d pixels differ, %s' % (len(bad), bad[0]))
PY
        pass "the SVG icon draws the 32, 48, 64 and 256 px PNGs"
    else
        fail "the SVG icon and the PNGs are not the same picture"
    fi
fi

# The manual page: renders without warnings, lists every option of --help and the files.
MAN=$ROOT/$MANDIR/man6/covert.6
if [ ! -f "$MAN" ]; then
    fail "no man6/covert.6"
else
    if command -v groff >/dev/null 2>&1; then
        warnings=$(groff -man -t -ww -z "$MAN" 2>&1)
        [ -z "$warnings" ] && pass "manual page renders cleanly" || fail "groff: $warnings"
        text=$(groff -man -t -Tutf8 "$MAN" 2>/dev/null | sed 's/.\x08//g')
    else
        text=$(cat "$MAN")
    fi
    grep -q '@' "$MAN" && fail "manual page has unconfigured @VARIABLES@"
    for option in $("$BIN" --help | sed -n 's/^  \(--[a-z-]*\).*/\1/p'); do
        grep -q -- "$option" <<<"$text" || fail "manual page does not list $option"
    done
    for name in settings.ini screenshots "$GAMEDIR/data" Alt+Enter F12 XDG_CONFIG_HOME XDG_DATA_HOME; do
        grep -q -F -- "$name" <<<"$text" || fail "manual page does not mention $name"
    done
    pass "manual page lists the options of --help, the keys and the files"
    if command -v groff >/dev/null 2>&1; then
        # As man shows it on an 80-column terminal.
        wide=$(groff -man -t -Tascii -rLL=78n -rLT=78n "$MAN" 2>/dev/null | sed 's/.\x08//g' |
            awk 'length($0) > 80 { print length($0) ": " $0 }' | head -3)
        [ -z "$wide" ] && pass "manual page fits 80 columns" || fail "manual page lines wider than 80 columns: $wide"
    fi
fi

finish "installation"
