#!/bin/bash
# The desktop's real SDL joystick path, with a stand-in pad: a FIFO named by
# SDL_JOYSTICK_DEVICE, made a joystick by a small LD_PRELOAD shim that answers the
# joystick ioctls (lib/joystick_shim.c), and fed struct js_event records as the kernel
# sends them. SDL 1.2 opens it as joystick 0 and the game must be steered by it alone:
# on SDL's dummy video driver, START to the main menu, the stick to the next item and
# back, button 0 into gameplay, each seen by the game in that order and none before; in a
# window under Xvfb, a pad button ends a pause (P) and counts for the game only when
# pressed again.
# Usage: desktop_joystick.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")
. "$(dirname "$0")/lib/xdesktop.sh"
need_tools cc python3

cc -shared -fPIC -o "$WORK/shim.so" "$(dirname "$0")/lib/joystick_shim.c" -ldl || { fail "building the shim"; finish joystick; }
export SDL_JOYSTICK_DEVICE=$WORK/js0
# A sanitizer build's runtime wants to come first among the libraries; the shim is harmless.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

# The pad: once the game has opened the FIFO, each line on descriptor 5 ("button N V" or
# "axis N V") becomes one event.
cat >"$WORK/pad.py" <<'PY'
import errno, os, struct, sys, time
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
for line in sys.stdin:
    kind, number, value = line.split()
    os.write(fd, struct.pack('<IhBB', int((time.monotonic() - start) * 1000), int(value),
                             {'button': 1, 'axis': 2}[kind], int(number)))
PY
PAD=""
start_pad() {
    rm -f "$WORK/js0" "$WORK/pad.in"
    mkfifo "$WORK/js0" "$WORK/pad.in"
    python3 "$WORK/pad.py" "$WORK/js0" <"$WORK/pad.in" >"$WORK/pad.log" 2>&1 &
    PAD=$!
    exec 5>"$WORK/pad.in"
}
pad() { echo "$*" >&5; }
stop_pad() {
    exec 5>&-
    wait "$PAD" || fail "the pad: $(cat "$WORK/pad.log")"
}

# The road, in order: the steps and the pass each was first seen in (python, on a trace).
cat >"$WORK/road.py" <<'PY'
import json, sys
steps = [('START pressed', lambda d: d['ButtonCounters'][8] == 1),
         ('main menu', lambda d: d['CurrentScene'] == 8),
         ('stick right: the next item', lambda d: d['CurrentScene'] == 8 and d['MenuSelection'] == 1),
         ('stick left: back to the first', lambda d: d['CurrentScene'] == 8 and d['MenuSelection'] == 0),
         ('button 0 (A) pressed', lambda d: d['ButtonCounters'][0] == 1),
         ('gameplay', lambda d: d['CurrentScene'] == 16)]
seen, early = [], []
for d in map(json.loads, open(sys.argv[1])):
    if len(seen) < len(steps) and steps[len(seen)][1](d):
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

# --- SDL's dummy video driver, the pad alone ---
start_pad
LD_PRELOAD=$WORK/shim.so SDL_VIDEODRIVER=dummy "$BIN" --data "$DATA_ROOT" --frames 225 \
    --trace "$WORK/trace.jsonl" >"$WORK/out" 2>"$WORK/err" &
GAME=$!
for step in "1.5 button 7 1" "0.3 button 7 0" "1.2 axis 0 32767" "0.3 axis 0 0" "0.9 axis 0 -32767" \
    "0.3 axis 0 0" "0.9 button 0 1" "0.3 button 0 0"; do
    sleep "${step%% *}"
    pad "${step#* }"
done
wait_end 30
stop_pad
[ "$STATUS" = 0 ] && [ ! -s "$WORK/err" ] && pass "the game ran with the pad, status 0, nothing on stderr" ||
    fail "status $STATUS, stderr: $(cat "$WORK/err")"
python3 "$WORK/road.py" "$WORK/trace.jsonl" &&
    pass "the pad through SDL's joystick: START to the menu, the stick moves the selection, button 0 into gameplay" ||
    fail "the game did not follow the pad"

# --- In a window: a pad button ends a pause, and is no press until pressed again ---
if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "skipped: the pause with the pad needs Xvfb and xdotool"
elif ! start_x 1024x768x24; then
    echo "skipped: no free X display"
else
    start_pad
    if LD_PRELOAD=$WORK/shim.so launch paused --frames 200 --trace "$WORK/paused.jsonl"; then
        xdotool windowfocus --sync "$WIN" 2>/dev/null
        sleep 1
        pad button 7 1; sleep 0.3; pad button 7 0; sleep 0.8
        keys key p
        sleep 0.5
        held=$(wc -l <"$WORK/paused.jsonl")
        pad button 0 1          # ends the pause, held on
        sleep 0.8
        resumed=$(wc -l <"$WORK/paused.jsonl")
        pad button 0 0; sleep 0.3
        pad button 0 1; sleep 0.3; pad button 0 0   # now a press: New Game
        wait_end 20
        if python3 - "$WORK/paused.jsonl" "$held" "$resumed" <<'PY'; then
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
held, resumed = int(sys.argv[2]), int(sys.argv[3])
presses = [d['FrameCounter'] for d in lines if d['ButtonCounters'][0] == 1]
menu = [d['FrameCounter'] for d in lines if d['CurrentScene'] == 8]
print('  paused at pass %d, running again by pass %d; A pressed at passes %s' % (held, resumed, presses))
assert menu and menu[0] < held, 'START did not reach the menu before the pause'
assert resumed > held + 5, 'the pad button did not end the pause'
assert presses and presses[0] > resumed, 'the button that ended the pause counted as a press'
PY
            pass "a pad button ends the pause and counts for the game only when pressed again"
        else
            fail "the pad and the pause"
        fi
        [ "$STATUS" = 0 ] || fail "the windowed run ended with status $STATUS: $(cat "$WORK/paused.err")"
    else
        fail "no window: $(cat "$WORK/paused.err")"
    fi
    stop_pad
fi

finish "joystick"
