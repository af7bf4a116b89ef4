#!/bin/bash
# Finds a fresh button script for every level with covert-levelplay and writes them to
# tests/replay/levels/, where tests/replay/levels_complete.cpp replays them; with no
# LEVEL given, also the whole game from power-on (tests/replay/levels_whole_game.cpp).
# Usage: tools/levels/make_scripts.sh BUILD_DIR [LEVEL...]
# Run it again whenever a level source or the gameplay rules change.
set -euo pipefail
build=${1:?usage: make_scripts.sh BUILD_DIR [LEVEL...]}
shift
levels=${*:-0 1 2 3 4 5 6}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
out=$source_dir/tests/replay/levels
mkdir -p "$out"
status=0
for n in $levels; do
  if ! "$build/tools/levels/covert-levelplay" --level "$n" --data "$build" --out "$out/level$n.txt"; then
    status=1
  fi
done
# The whole game from power-on, through every level, the ending and the credits.
if [ -z "${*:-}" ]; then
  if ! "$build/tools/levels/covert-levelplay" --whole-game --data "$build" --out "$out/whole_game.txt"; then
    status=1
  fi
fi
exit $status
