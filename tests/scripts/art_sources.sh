#!/bin/bash
# The art packer builds both data files from the committed sources, and a
# faulty source fails the build with a message naming the file and the pixel.
# usage: art_sources.sh <covert-binary> <built-data-dir> <source-dir>
set -u
covert=$1 data=$2 src=$3
pack=$(dirname "$covert")/tools/art/covert-artpack
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() { failed=$((failed + 1)); echo "FAILED: $1"; }

# The built data files have the sizes the game reads: 25 pictures, 480 cells.
[ "$(stat -c %s "$data/screens.dat")" = 480000 ] && ok "screens.dat size" || bad "screens.dat size"
[ "$(stat -c %s "$data/sprites.dat")" = 122880 ] && ok "sprites.dat size" || bad "sprites.dat size"

# The epilogue's citizens (cells 448-479) never lie down, not even in the
# frames the game holds for a dying actor: every cell is a figure at least 13
# rows tall standing on the bottom row over the body columns 6-9.
if python3 - "$data/sprites.dat" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
bad = []
for n in range(448, 480):
    o = (n % 8) * 16 + (n // 8) * 2048
    ink = [(c, r) for r in range(16) for c in range(16) if d[o + r * 128 + c] != d[o]]
    rows = [r for c, r in ink]
    if not ink or max(rows) != 15 or max(rows) - min(rows) + 1 < 13 \
            or not any(r == 15 and 6 <= c <= 9 for c, r in ink):
        bad.append(n)
if bad:
    print("not standing:", bad)
sys.exit(1 if bad else 0)
PY
then ok "citizens stand"; else bad "citizens stand"; fi

# Text lines drawn 10 rows apart never touch: a message's caption has its lowest line at
# row 90 while the prompt under it is at row 100 in the frame where the speech starts, so
# every glyph (cells 64-191) keeps its ink on cell rows 2-10, tails included.
if python3 - "$data/sprites.dat" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
low = []
for n in range(64, 192):
    o = (n % 8) * 16 + (n // 8) * 2048
    rows = [r for r in range(16) for c in range(16) if d[o + r * 128 + c] != d[o]]
    if rows and (min(rows) < 2 or max(rows) > 10):
        low.append((n - 64, min(rows), max(rows)))
if low:
    print("glyphs outside cell rows 2-10 (glyph index, top, bottom):", low)
sys.exit(1 if low else 0)
PY
then ok "text lines 10 rows apart do not touch"; else bad "text lines 10 rows apart do not touch"; fi

# Pickups (cells 8 and 9) stand on the floor: the game draws a pickup's top row
# 8 rows above its marker, and a marker is the row above the floor, so the
# lowest drawn row of each cell is row 8.
if python3 - "$data/sprites.dat" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
bad = []
for n in (8, 9):
    o = (n % 8) * 16 + (n // 8) * 2048
    rows = [r for r in range(16) for c in range(16) if d[o + r * 128 + c] != d[o]]
    if not rows or max(rows) != 8:
        bad.append((n, max(rows) if rows else None))
if bad:
    print("pickup cells not ending on row 8 (cell, lowest row):", bad)
sys.exit(1 if bad else 0)
PY
then ok "pickups stand on the floor"; else bad "pickups stand on the floor"; fi

# Writes an 8-bit palette PNG of W x H pixels, all colour FILL except pixel
# (X, Y) in colour C; optionally the top-left of a cell of 16 pixels.
make_png() {  # out w h fill x y c
  python3 - "$@" <<'PY'
import struct, sys, zlib
out, w, h, fill, x, y, c = sys.argv[1], *map(int, sys.argv[2:])
rows = bytearray()
for r in range(h):
    rows.append(0)
    for k in range(w):
        rows.append(c if (k, r) == (x, y) else fill)
def chunk(t, d):
    return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
pal = bytes(range(256)) * 3
open(out, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0))
    + chunk(b"PLTE", pal) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))
PY
}

# case name | file to replace | replacement (make_png arguments) | expected message
cases=(
  "wrong size|screens/screen03.png|159 120 1 0 0 1|screen03.png: is 159x120 pixels; it must be 160x120"
  "colour above 15|screens/screen07.png|160 120 1 5 7 20|screen07.png: pixel (5, 7) has colour 20; only colours 0-15 may be used"
  "key corner|sprites/actors.png|128 576 13 16 0 4|actors.png: pixel (16, 0), the top-left of cell 193, is colour 4 but the key colour of this sheet is 13"
  "actor sheet without the citizens|sprites/actors.png|128 512 13 0 0 13|actors.png: is 128x512 pixels; it must be 128x576"
  "empty icon|sprites/ui.png|128 128 13 127 127 13|ui.png: cell 0 (pixels 0-15, 0-15) is empty but the game draws it"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name file args expect <<<"$case"
  rm -rf "$work/art" "$work/out" && cp -r "$src/content/art" "$work/art" && mkdir "$work/out"
  # shellcheck disable=SC2086
  make_png "$work/art/$file" $args
  msg=$("$pack" "$work/art" "$work/out" 2>&1)
  status=$?
  if [ $status -ne 0 ] && grep -qF "$expect" <<<"$msg" && [ ! -e "$work/out/screens.dat" ]; then
    ok "$name"
  else
    bad "$name (status $status: $msg)"
  fi
done

# A font without the glyph for "A" names the glyph.
rm -rf "$work/art" "$work/out" && cp -r "$src/content/art" "$work/art" && mkdir "$work/out"
sed -i 's/^glyph 65 .*/glyph 200/' "$work/art/font.txt"
msg=$("$pack" "$work/art" "$work/out" 2>&1)
if [ $? -ne 0 ] && grep -qF "font.txt:" <<<"$msg" && grep -qF "0-127" <<<"$msg"; then ok "font code out of range"; else bad "font code out of range ($msg)"; fi

# The untouched sources pack to exactly the built files.
rm -rf "$work/out" && mkdir "$work/out"
if "$pack" "$src/content/art" "$work/out" && cmp -s "$work/out/screens.dat" "$data/screens.dat" \
   && cmp -s "$work/out/sprites.dat" "$data/sprites.dat"; then ok "sources pack to the built files"
else bad "sources pack to the built files"; fi

# The viewer turns both files back into sheets: 25 pictures five to a row,
# and 480 cells eight to a row.
view=$(dirname "$covert")/tools/art/covert-artview
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$1"; }
if "$view" "$data/screens.dat" "$work/pictures.png" && [ "$(png_size "$work/pictures.png")" = "1648 1328" ]; then
  ok "picture sheet"; else bad "picture sheet ($(png_size "$work/pictures.png" 2>&1))"; fi
if "$view" "$data/sprites.dat" "$work/sprites.png" && [ "$(png_size "$work/sprites.png")" = "566 5046" ]; then
  ok "sprite sheet"; else bad "sprite sheet ($(png_size "$work/sprites.png" 2>&1))"; fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
