#!/usr/bin/env bash
# One completion script replayed by the ARM binary under the emulator and by a desktop
# binary; the two full traces (world tables included) must be byte-identical, and so must
# the pixels of screenshots along the way (the trace hashes the canvas, the screenshots
# show the conversion to RGB565 that each CPU does its own way). The handheld writes its
# PNG files uncompressed, the desktop through libpng: the decoded pixels are compared.
# Usage: replay.sh "EMULATOR ARGS" ARM_BIN DESKTOP_BIN DATA SCRIPT TMPDIR (DATA holds data/)
set -euo pipefail
emulator=$1 arm=$2 desktop=$3 data=$4 script=$5 tmp=$6
[ -x "$desktop" ] || { echo "no desktop binary at $desktop: build it (cmake --build build) or set COVERT_REFERENCE_BINARY"; exit 1; }
name=$(basename "$script" .txt)
options=(--headless --data "$data" --input "$script" --trace-world)
case "$name" in
  level[0-9])
    # From the level's start to a little past the script's last pass.
    last=$(grep -v '^#' "$script" | awk 'NF {split($1, r, "-"); n = r[2] ? r[2] : r[1]; if (n > m) m = n} END {print m}')
    options+=(--warp "${name#level}" --frames $((last + 60))) ;;
  *)
    # Runs until the program ends by itself.
    options+=(--frames 60000) ;;
esac
shots=(50 200 350)
shot_options() { for p in "${shots[@]}"; do echo "--screenshot $p:$tmp/$name.$1.$p.png"; done; }
# shellcheck disable=SC2086,SC2046
$emulator "$arm" "${options[@]}" --trace "$tmp/$name.arm.jsonl" $(shot_options arm) 2> "$tmp/$name.arm.err"
# shellcheck disable=SC2046
"$desktop" "${options[@]}" --trace "$tmp/$name.desktop.jsonl" $(shot_options desktop) 2> "$tmp/$name.desktop.err"
# A level that cannot be loaded would replay identically and prove nothing.
if [ -s "$tmp/$name.arm.err" ] || [ -s "$tmp/$name.desktop.err" ]; then
  echo "FAIL: $name: a run reported problems:"; cat "$tmp/$name.arm.err" "$tmp/$name.desktop.err"
  exit 1
fi
lines=$(wc -l < "$tmp/$name.desktop.jsonl")
if ! cmp "$tmp/$name.arm.jsonl" "$tmp/$name.desktop.jsonl"; then
  echo "FAIL: $name: the ARM trace differs from the desktop one (kept in $tmp)"
  exit 1
fi
for p in "${shots[@]}"; do
  python3 - "$(dirname "$0")/../web" "$tmp/$name.arm.$p.png" "$tmp/$name.desktop.$p.png" <<'PY' ||
import sys
sys.path.insert(0, sys.argv[1])
from browser import decode_png
sys.exit(0 if decode_png(open(sys.argv[2], 'rb').read()) == decode_png(open(sys.argv[3], 'rb').read()) else 1)
PY
    { echo "FAIL: $name: pass $p looks different on ARM"; exit 1; }
done
rm -f "$tmp/$name".*
echo "$name: $lines passes, ARM and desktop traces and ${#shots[@]} screenshots identical"
