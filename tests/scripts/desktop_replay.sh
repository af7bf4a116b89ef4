#!/bin/bash
# A session played in a window, paused on the way, and recorded replays headless frame for
# frame (a pause runs no pass, so neither trace nor recording sees it): the recording carries, beside the buttons, every pass where the sound card's channel 0
# played otherwise than the clip lengths say, and message reading waits on it.
# Usage: desktop_replay.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")   # the directory that holds data/

. "$(dirname "$0")/lib/xdesktop.sh"
need_tools Xvfb xdotool python3 xmessage import convert

start_x 1024x768x24 || { echo "skipped: no free X display"; exit 0; }

# Passes run so far: the lines of the window's trace.
passes() { wc -l <"$WORK/window.trace"; }
# True while the game is paused: no pass for a second, the window's title says so, and
# the window shows the pause screen's dark band across the middle of the picture.
is_paused() {
    local before
    before=$(passes)
    sleep 1
    [ "$(passes)" = "$before" ] || { echo "  passes ran on: $before, then $(passes)"; return 1; }
    xdotool search --name '^Covert [(]paused[)]$' >/dev/null || { echo "  the title does not say paused"; return 1; }
    import -window "$WIN" "$WORK/paused.png"
    band=$(convert "$WORK/paused.png" -crop 1x1+4+$(($(size_of "$WIN" | cut -dx -f2) / 2 - 40)) -format '%[hex:p{0,0}]' info:)
    [ "$band" = "080818" ] || { echo "  the window's picture has no pause band (pixel $band)"; return 1; }
}
runs_on() {
    local before
    before=$(passes)
    sleep 0.5
    [ "$(passes)" -gt "$before" ]
}

# Level 1: walking right from the start reaches the first message point; its speech
# plays on the real (dummy-driver) mixer. On the way the player pauses twice: with P,
# resuming with Space (A, a jump were it not the key that resumes), and by leaving the
# window for another, where coming back alone does not resume, a key does.
PASSES=420
if launch session --warp 1 --frames "$PASSES" --record "$WORK/session.txt" --trace "$WORK/window.trace"; then
    keys keydown Right
    sleep 2
    keys key p
    check "P pauses" is_paused
    keys key space
    check "Space resumes" runs_on
    sleep 1
    xmessage -geometry +0+0 'another window' &
    OTHER=$!
    sleep 0.5
    xdotool windowfocus --sync "$(xdotool search --pid "$OTHER" | head -1)" 2>/dev/null
    # The game pauses once the keyboard has been away for a quarter of a second.
    sleep 0.5
    check "leaving the window pauses" is_paused
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    check "... and coming back alone does not resume" is_paused
    kill "$OTHER"
    keys key q
    check "a key resumes" runs_on
    # Leaving let go of Right; hold it again.
    keys keyup Right
    keys keydown Right
    sleep 3.5
    keys keyup Right
    wait_end 30
    [ "$STATUS" = "0" ] || fail "the windowed session ended with status $STATUS: $(cat "$WORK/session.err")"
else
    fail "no window: $(cat "$WORK/session.err")"
fi

if [ "$FAILS" = 0 ]; then
    "$BIN" --headless --data "$DATA_ROOT" --warp 1 --frames "$PASSES" --input "$WORK/session.txt" \
        --trace "$WORK/replay.trace" || fail "the headless replay failed"
    python3 - "$WORK/window.trace" "$WORK/replay.trace" "$WORK/session.txt" <<'PY'
import json, sys
# The clock is the only thing a window and a headless run may disagree on.
clock = ("TicksNow", "TicksAtLastFrame")
def lines(path):
    out = []
    for l in open(path):
        d = json.loads(l)
        for k in clock:
            d.pop(k)
        out.append(d)
    return out
window, replay = lines(sys.argv[1]), lines(sys.argv[2])
busy_lines = [l for l in open(sys.argv[3]) if "ChannelBusy" in l and not l.startswith("#")]
problems = []
if len(window) != len(replay):
    problems.append("%d passes in the window, %d in the replay" % (len(window), len(replay)))
for w, r in zip(window, replay):
    if w != r:
        diff = sorted(k for k in w if w.get(k) != r.get(k))
        problems.append("pass %d differs first, in %s" % (w["FrameCounter"], ", ".join(diff)))
        break
read = [w["FrameCounter"] for w in window if w["GameplaySubState"] == 2]
# The keys that resumed were no presses for the game: nothing but Right was ever held.
pressed = [w["FrameCounter"] for w in window if any(w["ButtonCounters"])]
if pressed:
    problems.append("a button counted at pass %d: the key that resumed reached the game" % pressed[0])
if not read or window[-1]["GameplaySubState"] == 2 or window[-1]["MessageIndex"] < 1:
    problems.append("the session did not read its first message through (passes in reading: %d)" % len(read))
if not busy_lines:
    problems.append("the recording notes no ChannelBusy: the mixer kept the clip-length clock's time exactly")
for p in problems:
    print("FAIL: " + p)
if not problems:
    print("ok: %d passes replayed headless as played in the window (message read in passes %d-%d; "
          "%d ChannelBusy lines)" % (len(window), read[0], read[-1], len(busy_lines)))
sys.exit(1 if problems else 0)
PY
    [ $? = 0 ] || FAILS=$((FAILS + 1))
fi

finish "desktop replay"
