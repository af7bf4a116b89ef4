#!/bin/bash
# Finds a fresh button script for every level with covert-levelplay and writes them to
# tests/replay/levels/, where tests/replay/levels_complete.cpp replays them.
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
exit $status
