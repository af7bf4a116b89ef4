#!/bin/bash
# Which data/ the game plays with: a stray data/ folder in the working directory (the
# desktop entry starts the game in $HOME) does not count unless it holds screens.dat;
# --data takes the folder that holds data/ or the data folder itself; a picture bank or
# sprite sheet that cannot be opened is named once on stderr and the game runs on.
# Usage: data_dir.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$(realpath "$1")
DATA=$(realpath "$2")
ROOT=$(dirname "$DATA")
. "$(dirname "$0")/lib/checks.sh"

# run NAME DIR ARGS...: the game headless in DIR for 60 passes, the picture of pass 59
# in $WORK/NAME.png, its status, stdout and stderr beside it.
run() {
    local name=$1 dir=$2
    shift 2
    (cd "$dir" && "$BIN" --headless --frames 60 --screenshot 59:"$WORK/$name.png" "$@" \
        >"$WORK/$name.out" 2>"$WORK/$name.err")
    echo $? >"$WORK/$name.status"
}
status() { cat "$WORK/$1.status"; }
same_picture() { cmp -s "$WORK/$1.png" "$WORK/reference.png"; }
quiet() { [ ! -s "$WORK/$1.err" ]; }

run reference "$WORK" --data "$ROOT"
[ "$(status reference)" = 0 ] && quiet reference && [ -s "$WORK/reference.png" ] ||
    { fail "reference run: $(cat "$WORK/reference.err")"; exit 1; }

# Stray folders named data in the working directory: empty, or holding other files.
mkdir -p "$WORK/home/data" "$WORK/other/data"
echo "my notes" >"$WORK/other/data/notes.txt"
cp "$DATA/level0.dat" "$WORK/other/data/"
for place in home other; do
    run "stray-$place" "$WORK/$place"
    if [ "$(status "stray-$place")" = 0 ] && quiet "stray-$place" && same_picture "stray-$place"; then
        pass "a stray data/ ($place) is passed over for the game's own data"
    else
        fail "stray data/ ($place): status $(status "stray-$place"), $(cat "$WORK/stray-$place.err")"
    fi
done

# A data/ in the working directory that holds screens.dat is the game's: here one whose
# pictures are all colour 4, so its splash differs from the reference.
mkdir -p "$WORK/own/data"
for f in "$DATA"/*; do ln -s "$f" "$WORK/own/data/"; done
rm "$WORK/own/data/screens.dat"
head -c $((25 * 19200)) /dev/zero | tr '\0' '\4' >"$WORK/own/data/screens.dat"
run own "$WORK/own"
if [ "$(status own)" = 0 ] && quiet own && [ -s "$WORK/own.png" ] && ! same_picture own; then
    pass "a working directory's data/ with screens.dat is used"
else
    fail "own data/: status $(status own), same picture as the built data? $(same_picture own && echo yes)"
fi

# --data: the folder that holds data/, or data/ itself (also through a path with a
# trailing slash).
for given in "$ROOT" "$DATA" "$DATA/"; do
    run given "$WORK/home" --data "$given"
    if [ "$(status given)" = 0 ] && quiet given && same_picture given; then
        pass "--data $given"
    else
        fail "--data $given: status $(status given), $(cat "$WORK/given.err")"
    fi
done

# A folder that holds an empty data/: the game runs, with one line for each store.
run missing "$WORK" --data "$WORK/home"
lines=$(wc -l <"$WORK/missing.err")
if [ "$(status missing)" = 0 ] && [ "$lines" = 2 ] &&
    grep -qF "covert: cannot open '$WORK/home/data/screens.dat': No such file or directory" "$WORK/missing.err" &&
    grep -qF "covert: cannot open '$WORK/home/data/sprites.dat': No such file or directory" "$WORK/missing.err"; then
    pass "missing picture bank and sprite sheet: one warning each, naming the path; status 0"
else
    fail "missing stores: status $(status missing), stderr: $(cat "$WORK/missing.err")"
fi

# Whatever stands in a data file's place, the game neither hangs at it nor says nothing:
# a FIFO that no one writes, or a directory, under the picture bank, the sprite sheet and
# the level is named with the reason, and the game runs on (the level back to the menu).
for kind in fifo dir; do
    mkdir -p "$WORK/odd-$kind/data"
    for f in "$DATA"/*; do ln -s "$f" "$WORK/odd-$kind/data/"; done
    for f in screens.dat sprites.dat level1.dat; do
        rm "$WORK/odd-$kind/data/$f"
        if [ $kind = fifo ]; then mkfifo "$WORK/odd-$kind/data/$f"; else mkdir "$WORK/odd-$kind/data/$f"; fi
    done
    why=$([ $kind = fifo ] && echo "not a regular file" || echo "Is a directory")
    (cd "$WORK" && timeout 20 "$BIN" --headless --frames 30 --warp 1 --data "$WORK/odd-$kind" \
        >"$WORK/odd-$kind.out" 2>"$WORK/odd-$kind.err")
    st=$?
    at="$WORK/odd-$kind/data"
    if [ $st = 0 ] && [ "$(wc -l <"$WORK/odd-$kind.err")" = 3 ] &&
        grep -qF "covert: cannot open '$at/screens.dat': $why; " "$WORK/odd-$kind.err" &&
        grep -qF "covert: cannot open '$at/sprites.dat': $why; " "$WORK/odd-$kind.err" &&
        grep -qxF "covert: $at/level1.dat: cannot open level file: $why" "$WORK/odd-$kind.err"; then
        pass "a $kind in place of the data files: named with the reason, no hang"
    else
        fail "a $kind in place of the data files: status $st, stderr: $(cat "$WORK/odd-$kind.err")"
    fi
done

# A folder with neither data/ nor screens.dat is a mistake in the option.
run neither "$WORK" --data "$WORK/home/data"
if [ "$(status neither)" = 2 ] &&
    grep -qF "option '--data': '$WORK/home/data' holds neither data/ nor screens.dat" "$WORK/neither.err" &&
    [ ! -e "$WORK/neither.png" ]; then
    pass "--data naming a folder without the game's data: status 2 before any pass"
else
    fail "--data without data: status $(status neither), $(cat "$WORK/neither.err")"
fi

# A program with no data anywhere near it names the installed place it looked in: below
# its prefix as the build installs it (bin/ and share/covert by default).
cache() { sed -n "s/^$1:[A-Z]*=//p" "$(dirname "$BIN")/CMakeCache.txt" 2>/dev/null; }
BINDIR=$(cache CMAKE_INSTALL_BINDIR)
GAMEDIR=$(cache COVERT_INSTALL_DATA_DIR)
BINDIR=${BINDIR:-bin} GAMEDIR=${GAMEDIR:-share/covert}
mkdir -p "$WORK/prefix/$BINDIR"
cp "$BIN" "$WORK/prefix/$BINDIR/covert"
(cd "$WORK/home" && "$WORK/prefix/$BINDIR/covert" --headless --frames 2 >/dev/null 2>"$WORK/lost.err")
if [ $? = 0 ] && grep -qF "'$WORK/prefix/$GAMEDIR/data/screens.dat'" "$WORK/lost.err"; then
    pass "no data found: the warning names <prefix>/$GAMEDIR/data"
else
    fail "no data found: $(cat "$WORK/lost.err")"
fi

finish "data folder"
