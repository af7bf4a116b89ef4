#!/usr/bin/env bash
# The handheld's 32-bit build reads WAV headers as the 64-bit one does: a chunk whose
# length leaves the file is refused at once instead of being sought back onto itself.
# LOADER (headless_load.cpp, built for the handheld) runs under the emulator.
# Usage: sound_file_32bit.sh "EMULATOR ARGS" LOADER
set -u
emulator=$1 loader=$2
. "$(dirname "$0")/../scripts/lib/checks.sh"

python3 - "$WORK" <<'PY'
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

# shellcheck disable=SC2086
out=$(cd "$WORK" && timeout 60 $emulator "$loader" good.wav back_onto_itself.wav before_format.wav data_past_the_end.wav)
status=$?
echo "$out"
[ $status -eq 0 ] || { echo "FAIL: the loader ended with status $status (124: still running after 60 s)"; exit 1; }
grep -qx "long 32 bits" <<<"$out" && pass "a 32-bit build" || fail "not a 32-bit build"
grep -qx "good.wav 0" <<<"$out" && pass "a good file is loaded" || fail "a good file was not loaded"
for name in back_onto_itself before_format data_past_the_end; do
    grep -qx "$name.wav -1" <<<"$out" && pass "$name.wav is refused" || fail "$name.wav was not refused"
done
finish "32-bit sound file"
