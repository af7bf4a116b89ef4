#!/bin/bash
# Finds a fresh button script for every level with covert-levelplay and writes them to
# tests/replay/levels/, where tests/replay/levels_complete.cpp replays them; with no
# LEVEL given, also the whole game from power-on (tests/replay/levels_whole_game.cpp).
# Usage: tools/levels/make_scripts.sh BUILD_DIR [LEVEL...]
# Run it again whenever a level source or the gameplay rules change. A script is replaced
# only by one whose search succeeded; a failed search leaves the old one in place and
# makes the exit status 1. SCRIPTS_OUT=DIR writes somewhere else than tests/replay/levels;
# LEVELPLAY_OPTIONS adds options to every search (say "--verbose").
set -euo pipefail
build=${1:?usage: make_scripts.sh BUILD_DIR [LEVEL...]}
shift
levels=${*:-0 1 2 3 4 5 6}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out=${SCRIPTS_OUT:-$source_dir/tests/replay/levels}
mkdir -p "$out"
failed=()
for n in $levels; do
  "$build/tools/levels/covert-levelplay" ${LEVELPLAY_OPTIONS:-} --level "$n" --data "$build" --out "$out/level$n.txt" || failed+=("level $n")
done
# The whole game from power-on, through every level, the ending and the credits.
if [ -z "${*:-}" ]; then
  "$build/tools/levels/covert-levelplay" ${LEVELPLAY_OPTIONS:-} --whole-game --data "$build" --out "$out/whole_game.txt" ||
    failed+=("whole game")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "make_scripts: no new script for: ${failed[*]} (the old ones are kept)" >&2
  exit 1
fi
