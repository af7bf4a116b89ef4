#!/usr/bin/env bash
# What a frame costs on the handheld's CPU: builds the ARM binary, replays the seven level
# scripts (and the whole game, for the front end) under qemu-arm on an ARMv4T core with the
# armcost cycle model, and prints per level the mean and worst play pass and the level-load
# pass as a share of the 8,000,000-cycle frame (ARM920T at 200 MHz, 40 ms), and the
# data-cache read misses per play pass.
# Usage: bench/armcost.sh [BUILD_DIR (default build-arm)] [JOBS (default 4)]
# Needs ./setup.sh --handheld; the model's source is ../shared/tools/armcost/armcost.c
# (or ARMCOST_SOURCE).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$src/build-arm}
jobs=${2:-4}
model=${ARMCOST_SOURCE:-$src/../shared/tools/armcost/armcost.c}
[ -f "$model" ] || { echo "no cycle model at $model (set ARMCOST_SOURCE)" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/handheld.cmake" > /dev/null
cmake --build "$build" -j"$jobs" --target covert covert_data > /dev/null
[ -f "$build/data/screens.dat" ] || { echo "no game data in $build/data" >&2; exit 1; }
out=$build/armcost
mkdir -p "$out"
gcc -O2 -shared -fPIC -o "$out/armcost.so" "$model"

# Marks: the start of a pass (UpdateScene) and the end of its presentation (EndOfPass),
# so the trace writing of the automation interface is left out. The binary is static and
# not position-independent: it runs where it is linked.
address() {
  local a
  a=$(nm -C "$build/covert" | awk -v f="$1()" '$3 == f {print $1}')
  [ -n "$a" ] || { echo "no $1 in $build/covert" >&2; exit 1; }
  printf '0x%x' $((0x$a))
}
marks="mark=$(address UpdateScene),mark=$(address EndOfPass)"

run() {   # name, then covert's options
  local name=$1; shift
  qemu-arm -cpu ti925t -r 2.4.25 -plugin "$out/armcost.so,cache=on,$marks,out=$out/$name.passes" \
    "$build/covert" --headless --data "$build" --trace "$out/$name.jsonl" "$@" 2> "$out/$name.err"
}
export -f run
export out marks build

{
  for script in "$src"/tests/replay/levels/level[0-6].txt; do
    name=$(basename "$script" .txt)
    last=$(grep -v '^#' "$script" | awk 'NF {split($1, r, "-"); n = r[2] ? r[2] : r[1]; if (n > m) m = n} END {print m}')
    echo "$name --warp ${name#level} --frames $((last + 60)) --input $script"
  done
  echo "whole_game --frames 60000 --input $src/tests/replay/levels/whole_game.txt"
} | xargs -P "$jobs" -L 1 bash -c 'run "$@"' _

python3 "$src/bench/armcost_table.py" "$out"
