#!/bin/bash
# A 32-bit build (the handheld's) reads WAV headers as the 64-bit one does: a chunk
# whose length leaves the file is refused at once instead of being sought back onto
# itself. Built for ARM and run under qemu-arm; skipped where those are not installed.
# Usage: sound_file_32bit.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
src=$3
for tool in arm-linux-gnueabi-g++ qemu-arm python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 0; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
arm-linux-gnueabi-g++ -std=c++17 -O1 -static -I"$src" -o "$tmp/load" "$src/tests/scripts/lib/headless_load.cpp" \
    "$src/device/headless_device.cpp" "$src/device/sound_file.cpp" || { echo "FAIL: the ARM build failed"; exit 1; }

python3 - "$tmp" <<'PY'
import struct, sys
d = sys.argv[1]
def chunk(tag, body, length=None):
    return tag + struct.pack('<I', len(body) if length is None else length) + body
fmt = chunk(b'fmt ', struct.pack('<HHIIHH', 1, 1, 22050, 44100, 2, 16))
data = chunk(b'data', bytes(4410))
def wav(*chunks):
    body = b'WAVE' + b''.join(chunks)
    return b'RIFF' + struct.pack('<I', len(body)) + body
files = {
    'good': wav(fmt, data),
    # 0xFFFFFFF8 + 8 wraps a 32-bit offset to the chunk's own start.
    'back_onto_itself': wav(fmt, chunk(b'junk', b'', 0xFFFFFFF8), data),
    'before_format': wav(chunk(b'LIST', b'', 0xFFFFFFF8), fmt, data),
    'data_past_the_end': wav(fmt, chunk(b'data', bytes(16), 0xFFFFFFF0)),
}
for name, b in files.items():
    open('%s/%s.wav' % (d, name), 'wb').write(b)
PY

fails=0
out=$(cd "$tmp" && timeout 60 qemu-arm ./load good.wav back_onto_itself.wav before_format.wav data_past_the_end.wav)
status=$?
echo "$out"
[ $status -eq 0 ] || { echo "FAIL: the loader ended with status $status (124: still running after 60 s)"; exit 1; }
grep -qx "long 32 bits" <<<"$out" || { echo "FAIL: not a 32-bit build"; fails=1; }
grep -qx "good.wav 0" <<<"$out" || { echo "FAIL: a good file was not loaded"; fails=1; }
for name in back_onto_itself before_format data_past_the_end; do
    grep -qx "$name.wav -1" <<<"$out" || { echo "FAIL: $name.wav was not refused"; fails=1; }
done
[ $fails -eq 0 ] && echo "sound_file_32bit: all passed"
exit $fails
