#!/bin/bash
# The desktop's real SDL joystick path, with a stand-in pad: a FIFO named by
# SDL_JOYSTICK_DEVICE, made a joystick by a small LD_PRELOAD shim that answers the
# joystick ioctls (lib/joystick_shim.c), and fed struct js_event records as the kernel
# sends them. SDL 1.2 opens it as joystick 0 and the game, on SDL's dummy video driver,
# must be steered by it alone: START to the main menu, the stick to the next item and
# back, button 0 into gameplay, each seen by the game in that order and none before.
# Usage: desktop_joystick.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA=$2
. "$(dirname "$0")/lib/checks.sh"
need_tools cc python3

cc -shared -fPIC -o "$WORK/shim.so" "$(dirname "$0")/lib/joystick_shim.c" -ldl || { fail "building the shim"; finish joystick; }
mkfifo "$WORK/js0"
export SDL_JOYSTICK_DEVICE=$WORK/js0 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/share
# A sanitizer build's runtime wants to come first among the libraries; the shim is harmless.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# The pad: waits for the game to open the FIFO, then plays its part in real time (the game
# runs at 25 passes a second): START, the stick right, then left, then button 0.
python3 - "$WORK/js0" >"$WORK/pad.log" 2>&1 <<'PY' &
import errno, os, struct, sys, time
BUTTON, AXIS = 1, 2
deadline = time.monotonic() + 20
while True:
    try:
        fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
        break
    except OSError as e:
        if e.errno != errno.ENXIO or time.monotonic() > deadline:
            sys.exit('the game never opened the pad: %s' % e)
        time.sleep(0.02)
start = time.monotonic()
def send(kind, number, value):
    os.write(fd, struct.pack('<IhBB', int((time.monotonic() - start) * 1000), value, kind, number))
for at, kind, number, value in [(1.5, BUTTON, 7, 1), (1.8, BUTTON, 7, 0),      # START
                                (3.0, AXIS, 0, 32767), (3.3, AXIS, 0, 0),      # stick right
                                (4.2, AXIS, 0, -32767), (4.5, AXIS, 0, 0),     # stick left
                                (5.4, BUTTON, 0, 1), (5.7, BUTTON, 0, 0)]:     # button 0
    time.sleep(max(0, start + at - time.monotonic()))
    send(kind, number, value)
time.sleep(3)
PY
PAD=$!
LD_PRELOAD=$WORK/shim.so "$BIN" --data "$(dirname "$DATA")" --frames 225 --trace "$WORK/trace.jsonl" \
    >"$WORK/out" 2>"$WORK/err"
status=$?
wait "$PAD" || fail "the pad: $(cat "$WORK/pad.log")"
[ "$status" = 0 ] && [ ! -s "$WORK/err" ] && pass "the game ran with the pad, status 0, nothing on stderr" ||
    fail "status $status, stderr: $(cat "$WORK/err")"

# What the game saw, in order: the steps of the road and the pass each was first seen in.
if python3 - "$WORK/trace.jsonl" <<'PY'; then
import json, sys
steps = [('START pressed', lambda d, s: d['ButtonCounters'][8] == 1),
         ('main menu', lambda d, s: d['CurrentScene'] == 8),
         ('stick right: the next item', lambda d, s: d['CurrentScene'] == 8 and d['MenuSelection'] == 1),
         ('stick left: back to the first', lambda d, s: d['CurrentScene'] == 8 and d['MenuSelection'] == 0),
         ('button 0 (A) pressed', lambda d, s: d['ButtonCounters'][0] == 1),
         ('gameplay', lambda d, s: d['CurrentScene'] == 16)]
seen, early = [], []
lines = [json.loads(l) for l in open(sys.argv[1])]
for d in lines:
    if len(seen) < len(steps) and steps[len(seen)][1](d, seen):
        seen.append((steps[len(seen)][0], d['FrameCounter']))
    # Nothing presses a button before the pad does: the front end runs on its own until then.
    if not seen and (d['AnyButton'] or d['DirectionCode'] != 255):
        early.append(d['FrameCounter'])
print('  ' + ', '.join('%s at pass %d' % s for s in seen))
if early:
    sys.exit('buttons seen before the pad sent any, at pass %d' % early[0])
if len(seen) < len(steps):
    sys.exit('never seen: ' + steps[len(seen)][0])
PY
    pass "the pad through SDL's joystick: START to the menu, the stick moves the selection, button 0 into gameplay"
else
    fail "the game did not follow the pad"
fi

finish "joystick"
