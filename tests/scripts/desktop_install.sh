#!/bin/bash
# `cmake --install` of the build, staged with DESTDIR: the program, every built data file
# where the program looks for it, a valid desktop entry and metadata, the icons at their
# sizes, and a manual page that renders cleanly and lists every option of --help.
# Usage: desktop_install.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA=$2
BUILD=$(dirname "$BIN")
APP=io.github.covertgame.Covert

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    echo "skipped: $BUILD is not a CMake build directory"
    exit 0
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"; }

if ! DESTDIR=$WORK/stage cmake --install "$BUILD" >"$WORK/install.log" 2>&1; then
    cat "$WORK/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
PREFIX=$(cache CMAKE_INSTALL_PREFIX)
DATADIR=$(cache CMAKE_INSTALL_DATADIR)
MANDIR=$(cache CMAKE_INSTALL_MANDIR)
case "$DATADIR" in /*) ;; *) DATADIR=$PREFIX/${DATADIR:-share} ;; esac
case "$MANDIR" in /*) ;; *) MANDIR=$PREFIX/${MANDIR:-share/man} ;; esac
ROOT=$WORK/stage

# The program.
if [ -x "$ROOT$PREFIX/bin/covert" ] && "$ROOT$PREFIX/bin/covert" --version | grep -q '^covert '; then
    pass "bin/covert runs"
else
    fail "no working $PREFIX/bin/covert"
fi

# The data, where the program looks for it when neither ./data nor its own directory has any.
GAME_DATA=$ROOT$DATADIR/covert/data
if grep -q -a "$DATADIR/covert" "$ROOT$PREFIX/bin/covert"; then
    pass "the program looks in $DATADIR/covert"
else
    fail "the program does not name $DATADIR/covert"
fi
count=0
for f in "$DATA"/*; do
    [ -f "$f" ] || continue
    count=$((count + 1))
    cmp -s "$f" "$GAME_DATA/$(basename "$f")" || fail "data file $(basename "$f") not installed intact"
done
pass "$count built data files installed in $DATADIR/covert/data"
"$ROOT$PREFIX/bin/covert" --headless --frames 30 --data "$ROOT$DATADIR/covert" >/dev/null 2>&1 &&
    pass "the installed program runs on the installed data" || fail "the installed program fails on its data"

# Desktop entry and metadata.
DESKTOP=$ROOT$DATADIR/applications/$APP.desktop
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
METAINFO=$ROOT$DATADIR/metainfo/$APP.metainfo.xml
if [ ! -f "$METAINFO" ]; then
    fail "no metainfo file"
elif command -v appstreamcli >/dev/null 2>&1; then
    appstreamcli validate --no-net "$METAINFO" >"$WORK/as.log" 2>&1 && pass "appstreamcli validate" ||
        fail "appstreamcli validate: $(cat "$WORK/as.log")"
fi

# Icons: square RGBA pictures at each size.
for size in 32 64 128 256; do
    icon=$ROOT$DATADIR/icons/hicolor/${size}x${size}/apps/$APP.png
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

# The manual page: renders without warnings, lists every option of --help and the files.
MAN=$ROOT$MANDIR/man6/covert.6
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
    for name in settings.ini screenshots "$DATADIR/covert/data" Alt+Enter F12 XDG_CONFIG_HOME XDG_DATA_HOME; do
        grep -q -F -- "$name" <<<"$text" || fail "manual page does not mention $name"
    done
    pass "manual page lists the options of --help, the keys and the files"
fi

if [ "$FAILS" -gt 0 ]; then
    echo "$FAILS check(s) failed"
    exit 1
fi
echo "all installation checks passed"
