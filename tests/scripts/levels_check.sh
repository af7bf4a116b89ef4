#!/bin/bash
# The level generator: every shipped level source renders to the built file byte for
# byte, and a source whose markers cannot work fails with a message naming the level,
# the marker and its cell.
# Usage: bash levels_check.sh <covert-binary> <built-data-dir> <source-dir>
set -u
data=$2
src=$3
gen=$(dirname "$data")/tools/levels/covert-levelgen
view=$(dirname "$data")/tools/levels/covert-levelview
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The shipped levels: rendered again, identical to the built data.
for n in 0 1 2 3 4 5 6; do
  "$gen" "$src/content/levels/level$n.txt" "$tmp/level$n.dat" || bad "level $n does not build"
  cmp -s "$tmp/level$n.dat" "$data/level$n.dat" || bad "level $n: built file differs from a fresh render"
  [ "$(stat -c %s "$tmp/level$n.dat")" = 300000 ] || bad "level $n is not 300000 bytes"
done

# The viewer draws a strip of the whole level.
"$view" "$data/level0.dat" "$tmp/strip.png" || bad "viewer failed"
# Width and height from the PNG header (bytes 16-23, big-endian).
size=$(od -An -tu1 -j16 -N8 "$tmp/strip.png" | awk '{print $3*256+$4 "x" $7*256+$8}')
[ "$size" = "2000x120" ] || bad "viewer strip is $size, not 2000x120"

# The viewer composes as the game does, in the real palette: map colour where the code is
# above 10, else the near layer, else (near colour 10) the far layer.
cp "$src/content/levels/common.inc" "$tmp/"
cat > "$tmp/compose.txt" <<'SRC'
include common.inc
level 0
bands far 0:1
rect near 0 0 800 60 c
material red 15
  c
end
ground 0 2000 100 red
rect fg 100 40 10 10 red
agent 20
SRC
"$gen" "$tmp/compose.txt" "$tmp/compose.dat" || bad "compose fixture refused"
"$view" "$tmp/compose.dat" "$tmp/compose.png" --no-markers || bad "viewer failed on the fixture"
python3 - "$tmp/compose.png" <<'PY' || bad "viewer colours are not the composed palette colours"
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
w, h = struct.unpack('>II', data[16:24])
idat, i = b'', 8
while i < len(data):
    n, kind = struct.unpack('>I4s', data[i:i + 8])
    if kind == b'IDAT':
        idat += data[i + 8:i + 8 + n]
    i += 12 + n
raw, rows, prev = zlib.decompress(idat), [], bytearray(w * 3)
for y in range(h):
    f, line = raw[y * (w * 3 + 1)], bytearray(raw[y * (w * 3 + 1) + 1:(y + 1) * (w * 3 + 1)])
    for x in range(len(line)):
        a = line[x - 3] if x >= 3 else 0
        b, c = prev[x], (prev[x - 3] if x >= 3 else 0)
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        line[x] = (line[x] + pred) & 255
    rows.append(line)
    prev = line
px = lambda x, y: bytes(rows[y][x * 3:x * 3 + 3]).hex()
want = {(105, 45): 'ff5555', (300, 30): 'ff5555', (300, 80): '0000aa', (300, 110): 'ff5555'}
# (300, 30): near colour c; (300, 80): near see-through, far band 1; (105, 45): map; floor.
bad = [(k, px(*k), v) for k, v in want.items() if px(*k) != v]
sys.exit(1 if bad else 0)
PY

# A destructible wall's pattern starts at the wall's own foot and left face, wherever
# the wall stands, so every wall of a material shows whole crates or blocks there.
cat > "$tmp/anchor.txt" <<'SRC'
include common.inc
level 0
material checks 12
  12
  34
end
ground 0 2000 100 earth
breakable 101 41 14 59 checks
agent 20
SRC
"$gen" "$tmp/anchor.txt" "$tmp/anchor.dat" || bad "anchor fixture refused"
python3 - "$tmp/anchor.dat" <<'PY' || bad "a breakable wall's pattern does not start at its foot and left face"
import sys
data = open(sys.argv[1], 'rb').read()
def colour(column, row):  # the foreground block: two cells a byte, high nibble first
    i = row * 2000 + column
    return data[i // 2] >> 4 if i % 2 == 0 else data[i // 2] & 15
want = {(101, 99): 3, (102, 99): 4, (101, 98): 1, (102, 98): 2, (114, 99): 4, (101, 41): 3}
sys.exit(0 if all(colour(*k) == v for k, v in want.items()) else 1)
PY

# Bad sources: each a small level on a flat floor (top row 100) plus one fault.
cp "$src/content/levels/common.inc" "$tmp/"
base='include common.inc
level 3
ground 0 2000 100 earth
agent 20'
check() {  # name, expected message, extra source lines
  local name=$1 expect=$2 extra=$3
  printf '%s\n%s\n' "$base" "$extra" > "$tmp/$name.txt"
  local err
  err=$("$gen" "$tmp/$name.txt" "$tmp/$name.dat" 2>&1)
  local status=$?
  if [ $status -eq 0 ]; then bad "$name: accepted"; return; fi
  grep -qF -- "$expect" <<<"$err" || bad "$name: message '$err' lacks '$expect'"
  [ -e "$tmp/$name.dat" ] && bad "$name: wrote a level file anyway"
}
check two_agents      "level 3: needs exactly one agent start, has 2"  "agent 300"
check enemy_in_wall   "level 3: enemy at column 50, row 99: is inside a wall (tile code 15)" "rect fg 40 80 20 20 brick
enemy 50 99"
check enemy_floating  "level 3: enemy at column 60, row 50: has no ground under it" "enemy 60 50"
check enemy_squeezed  "level 3: special enemy at column 80, row 99: does not fit" "rect fg 70 0 20 90 brick
special 80 99"
check outside_columns "level 3: ammo pickup at column 5: outside the playable columns 9-1989" "ammo 5"
check pickup_too_high "level 3: ammo pickup at column 90, row 60: cannot be reached" "ammo 90 60"
check too_many_enemies "level 3: 64 enemies, at most 63 fit" "repeat 64 20 enemy 100"
check too_many_pickups "level 3: 33 pickups, at most 32 fit" "repeat 33 20 ammo 100"
check too_many_messages "level 3: 17 message points, at most 16 fit" "repeat 17 20 message 100"
check messages_expected "level 3: 1 message points, the level expects 4" "expect messages 4
message 100"
check unknown_command "unknown_command.txt:5: level 3: unknown command 'tunel'" "tunel 100 20 100 earth"
check same_cell       "level 3: enemy at column 20, row 99: shares its cell with another marker" "enemy 20"
check band_row_300    "band_row_300.txt:5: level 3: a band starts at a row from 0 to 119, not 300" "bands far 0:1 300:5"
check band_row_huge   "band_row_huge.txt:5: level 3: '4294967596' is outside -8000 to 8000" "bands near 4294967596:5"
check include_loop    "include_loop.txt:5: level 3: '$tmp/include_loop.txt' is already being read: the includes go round in a loop" "include include_loop.txt"
# A shot starts past the face of a destructible wall thinner than 14 columns: from either
# side, where an agent can stand pressed against it.
check thin_wall       "level 3: breakable wall at column 100, row 91: 8 columns thick in front of an agent standing at column 98, whose shots start past it; at least 14" "breakable 100 0 8 100 weakrock"
check thin_from_right "level 3: breakable wall at column 17, row 91: 8 columns thick in front of an agent standing at column 20" "breakable 10 0 8 100 weakrock"
check notched_wall    "level 3: breakable wall at column 300, row 91: 5 columns thick" "breakable 300 0 14 100 weakrock
clear 305 86 9 10"

# A good small level passes, with markers found standing on the floor.
printf '%s\n%s\n' "$base" "enemy 200
special 300
ammo 120
message 150
breakable 500 0 14 100 weakrock
cache 600 32 100 earth weakrock
ammo 616 99" > "$tmp/good.txt"
"$gen" "$tmp/good.txt" "$tmp/good.dat" || bad "a good small level was refused"

[ $fail -eq 0 ] && echo "levels_check: all passed"
exit $fail
