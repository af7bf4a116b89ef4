#!/usr/bin/env bash
# The handheld package: the zip holds one folder with the start script, the icon, the
# program (one static executable) and every data file; the start script runs the program in its own folder from
# wherever the menu starts it; and the packed program, run there without --data, plays
# exactly as the desktop build does with the build's data.
# Usage: package.sh ZIP "EMULATOR ARGS" DESKTOP_BIN DATA TMPDIR (DATA holds data/)
set -uo pipefail
zip=$1 emulator=$2 desktop=$3 data=$4 tmp=$5
[ -f "$zip" ] || { echo "FAIL: no package at $zip (cmake --build build-arm --target handheld_package)"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# 1. Contents and modes.
python3 - "$zip" "$data/data" <<'PY' || failures=$((failures + 1))
import os, struct, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
entries = {i.filename: i for i in z.infolist()}
expected = {"covert/covert", "covert/covert.gpe", "covert/covert.png"}
expected |= {"covert/data/" + f for f in os.listdir(sys.argv[2])}
missing = sorted(expected - set(entries))
stray = sorted(n for n in entries if not n.endswith("/") and n not in expected)
problems = [f"missing {n}" for n in missing] + [f"not ours: {n}" for n in stray]
for name in ("covert/covert", "covert/covert.gpe"):
    if name in entries and not (entries[name].external_attr >> 16) & 0o100:
        problems.append(f"{name} is not executable")
png = z.read("covert/covert.png") if "covert/covert.png" in entries else b""
if png[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", png[16:24]) != (32, 32):
    problems.append("covert.png is not a 32x32 PNG")
program = z.read("covert/covert") if "covert/covert" in entries else b""
if program[:4] != b"\x7fELF" or program[18] != 40:   # EM_ARM
    problems.append("covert/covert is not an ARM program")
else:
    # All the handheld needs: a static executable, no interpreter or libraries to find.
    e_type, = struct.unpack("<H", program[16:18])
    phoff, = struct.unpack("<I", program[28:32])
    phentsize, phnum = struct.unpack("<HH", program[42:46])
    types = [struct.unpack("<I", program[phoff + i * phentsize:phoff + i * phentsize + 4])[0] for i in range(phnum)]
    if e_type != 2 or 2 in types or 3 in types:   # ET_EXEC; PT_DYNAMIC, PT_INTERP
        problems.append("covert/covert is not one static executable")
for p in problems:
    print("FAIL:", p)
sys.exit(1 if problems else 0)
PY

unpacked=$tmp/package
rm -rf "$unpacked" && mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
folder=$unpacked/covert

# 2. The start script, started from elsewhere, runs ./covert in its own folder.
probe=$tmp/package-probe
rm -rf "$probe" && cp -r "$folder" "$probe"
printf '#!/bin/sh\npwd > "%s/ran-in"\n' "$tmp" > "$probe/covert"
rm -f "$tmp/ran-in"
(cd / && "$probe/covert.gpe") || fail "covert.gpe failed"
[ "$(cat "$tmp/ran-in" 2> /dev/null)" = "$(cd "$probe" && pwd -P)" ] || fail "covert.gpe did not run ./covert in its folder"

# 3. The packed program finds its data in the folder it is started in.
# shellcheck disable=SC2086
(cd "$folder" && $emulator ./covert --headless --frames 300 --trace "$tmp/package.arm.jsonl") || fail "the packed program failed"
"$desktop" --headless --frames 300 --data "$data" --trace "$tmp/package.desktop.jsonl" || fail "the desktop program failed"
cmp -s "$tmp/package.arm.jsonl" "$tmp/package.desktop.jsonl" || fail "the packed program plays differently (its data not found?)"

[ "$failures" -eq 0 ] && echo "package: contents, start script and packed program as expected"
exit "$failures"
