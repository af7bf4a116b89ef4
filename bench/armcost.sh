#!/usr/bin/env bash
# What a frame costs on the handheld's CPU: builds the ARM binary, replays the seven level
# scripts (and the whole game, for the front end) under qemu-arm on the handheld's core
# with the armcost cycle model, and prints per level the mean and worst play pass and the
# level-load pass as a share of the 8,000,000-cycle frame (ARM920T at 200 MHz, 40 ms), the
# data-cache read misses per play pass, and what mixing and music decoding cost a pass.
# The runs use the handheld's own device with sound and music playing, each in a mount
# namespace of its own whose /dev holds plain files for the screen and the sound card
# (so it paces itself at 25 passes a second, as on the handheld: about five minutes).
# Usage: bench/armcost.sh [BUILD_DIR (default build-arm)] [JOBS (default 4)]
# Needs ./setup.sh --handheld, root or user namespaces (unshare); the model's source is
# ../shared/tools/armcost/armcost.c (or ARMCOST_SOURCE).
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build-arm}" 2> /dev/null && pwd || echo "${1:-$src/build-arm}")
jobs=${2:-4}
model=${ARMCOST_SOURCE:-$src/../shared/tools/armcost/armcost.c}
[ -f "$model" ] || { echo "no cycle model at $model (set ARMCOST_SOURCE)" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || cmake -S "$src" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/handheld.cmake" > /dev/null
cmake --build "$build" -j"$jobs" --target covert covert_data > /dev/null
[ -f "$build/data/screens.dat" ] || { echo "no game data in $build/data" >&2; exit 1; }
out=$build/armcost
rm -rf "$out" && mkdir -p "$out/dev"
gcc -O2 -shared -fPIC -o "$out/armcost.so" "$model"

# Marks: the start of a pass (UpdateScene) and the end of its presentation (EndOfPass),
# so the trace writing of the automation interface is left out; the mixer's entry and
# the next write (the samples going to the sound card) around mixing and decoding. A
# static binary's addresses are its nm addresses; qemu-arm loads a position-independent
# one at 0x40000000.
base=0
readelf -h "$build/covert" | grep -q 'Type:.*DYN' && base=0x40000000
nm -C "$build/covert" > "$out/symbols"
address() {   # a function's demangled name, as nm -C prints it
  local a
  a=$(awk -v f="$1" 'substr($0, 12) == f || substr($0, 20) == f {print $1; exit}' "$out/symbols")
  [ -n "$a" ] || { echo "no $1 in $build/covert" >&2; exit 1; }
  printf '0x%x' $((base + 0x$a))
}
marks="mark=$(address 'UpdateScene()'),mark=$(address 'EndOfPass()')"
mixer=$(awk '/ SoftMixer::Mix\(/ {print substr($0, index($0, "SoftMixer")); exit}' "$out/symbols")
marks="$marks,mark=$(address "$mixer"),mark=$(address write)"

# The device's files: the screen at its size, an empty sound card and mixer.
head -c 153600 /dev/zero > "$out/dev/fb0"
: > "$out/dev/dsp"
: > "$out/dev/mixer"
ns=(unshare -m)
[ "$(id -u)" -eq 0 ] || ns=(unshare -rm)

run() {   # name, then covert's options
  local name=$1; shift
  # shellcheck disable=SC2016
  "${ns[@]}" bash -c '
    set -e
    mount --make-rprivate /
    mount -t tmpfs bench /dev
    cp -a "$out/dev/." /dev/
    qemu-arm -cpu ti925t -r 2.4.25 -plugin "$out/armcost.so,cache=on,$marks,out=$out/$0.passes" \
      "$build/covert" --data "$build" --trace "$out/$0.jsonl" "$@" 2> "$out/$0.err"
    cp /dev/dsp "$out/$0.dsp"' "$name" "$@"
}
export -f run
export out marks build
export ns_command="${ns[*]}"

{
  for script in "$src"/tests/replay/levels/level[0-6].txt; do
    name=$(basename "$script" .txt)
    last=$(grep -v '^#' "$script" | awk 'NF {split($1, r, "-"); n = r[2] ? r[2] : r[1]; if (n > m) m = n} END {print m}')
    echo "$name --warp ${name#level} --frames $((last + 60)) --input $script"
  done
  echo "whole_game --frames 60000 --input $src/tests/replay/levels/whole_game.txt"
} | xargs -P "$jobs" -L 1 bash -c 'ns=($ns_command); run "$@"' _

python3 "$src/bench/armcost_table.py" "$out"
