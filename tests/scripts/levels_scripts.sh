#!/bin/bash
# The replay search writes a completion script only when it finds one: a search that
# fails (the agent cannot survive a level) leaves the old script untouched and no stray
# temporary file, in each mode and through make_scripts.sh; a search that succeeds
# replaces the old script with one that replays to the level's end.
# Usage: bash levels_scripts.sh <covert-binary> <built-data-dir> <source-dir>
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
data=$(cd "$2" && pwd)
src=$3
tools=$(dirname "$data")/tools/levels
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# A build tree whose level 0 nobody can finish: a wall from the top of the map to the
# floor, far too thick to jump through. The other levels are the real ones.
mkdir -p "$tmp/build/data" "$tmp/build/tools/levels" "$tmp/out"
for f in "$data"/*; do ln -s "$f" "$tmp/build/data/"; done
ln -s "$tools/covert-levelplay" "$tmp/build/tools/levels/covert-levelplay"
cp "$src/content/levels/common.inc" "$tmp/"
cat > "$tmp/deadly.txt" <<'SRC'
include common.inc
level 0
ground 0 2000 100 sand
rect fg 100 0 60 100 brick
agent 20
SRC
rm "$tmp/build/data/level0.dat"
"$tools/covert-levelgen" "$tmp/deadly.txt" "$tmp/build/data/level0.dat" || bad "the deadly fixture was refused"

old='# an older script that must survive a failed search'
unchanged() {  # file, what
  [ "$(cat "$1")" = "$old" ] || bad "$2: the old script was replaced"
  ls "$1".* >/dev/null 2>&1 && bad "$2: a temporary file was left beside it"
}

echo "$old" > "$tmp/out/level0.txt"
"$tmp/build/tools/levels/covert-levelplay" --level 0 --max-frames 400 --data "$tmp/build" --out "$tmp/out/level0.txt" 2>"$tmp/err"
[ $? -eq 1 ] || bad "a failed level search did not exit 1"
grep -q "left as it was" "$tmp/err" || bad "a failed level search did not say the script was kept: $(cat "$tmp/err")"
unchanged "$tmp/out/level0.txt" "level search"

echo "$old" > "$tmp/out/whole_game.txt"
"$tmp/build/tools/levels/covert-levelplay" --whole-game --max-frames 600 --data "$tmp/build" \
  --out "$tmp/out/whole_game.txt" 2>/dev/null
[ $? -eq 1 ] || bad "a failed whole-game search did not exit 1"
unchanged "$tmp/out/whole_game.txt" "whole-game search"

# make_scripts.sh: the failed level keeps its script, the good one is renewed.
echo "$old" > "$tmp/out/level6.txt"
SCRIPTS_OUT="$tmp/out" LEVELPLAY_OPTIONS="--max-frames 400" bash "$src/tools/levels/make_scripts.sh" "$tmp/build" 0 6 2>"$tmp/err"
[ $? -eq 1 ] || bad "make_scripts.sh did not report the failed level"
grep -q "no new script for: level 0 " "$tmp/err" || bad "make_scripts.sh did not name the failed level: $(cat "$tmp/err")"
unchanged "$tmp/out/level0.txt" "make_scripts.sh"
[ "$(cat "$tmp/out/level6.txt")" != "$old" ] || bad "make_scripts.sh did not renew level 6"
last=$(grep -v '^#' "$tmp/out/level6.txt" | tail -1 | cut -d' ' -f1 | cut -d- -f2)
"$bin" --headless --warp 6 --data "$tmp/build" --input "$tmp/out/level6.txt" --frames $((last + 60)) \
  --trace - | grep -q '"CurrentScene":23,' || bad "the renewed level 6 script does not reach the level's end"

[ $fail -eq 0 ] && echo "levels_scripts: all passed"
exit $fail
