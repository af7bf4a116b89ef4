#!/bin/bash
# Keys through a virtual X server reach the game: taps shorter than a frame and held
# keys, the default bindings and ones rebound in the settings file. F12 saves numbered
# PNG screenshots that never overwrite and match --screenshot of the same pass in a
# headless replay, numbered past any covert-N.png already there however high; a
# screenshot directory that cannot be made is reported and play goes on.
# Usage: desktop_input.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")   # the directory that holds data/

. "$(dirname "$0")/lib/xdesktop.sh"
need_tools Xvfb xdotool xwininfo python3 compare identify

# Prints, per pass of a trace, "pass scene selection direction startCounter".
columns() {
    python3 -c '
import json, sys
for l in open(sys.argv[1]):
    d = json.loads(l)
    print(d["FrameCounter"], d["CurrentScene"], d["MenuSelection"], d["DirectionCode"], d["ButtonCounters"][8])' "$1"
}

start_x 1280x1024x24 || { echo "skipped: no free X display"; exit 0; }

# --- Default keys: Enter (START) opens the menu, Right moves the selection; F12 twice ---
SHOTS=$XDG_DATA_HOME/covert/screenshots
mkdir -p "$SHOTS"
echo "not a picture" >"$SHOTS/covert-0001.png"
if launch keys --frames 400 --trace "$WORK/keys.trace" --record "$WORK/keys.rec"; then
    sleep 0.5
    keys key Return
    sleep 0.8
    keys key Right
    sleep 0.6
    keys key F12
    sleep 0.5
    keys key F12
    sleep 0.5
    close_and_wait
    [ "$STATUS" = "0" ] || fail "keys run: exit status $STATUS"
    columns "$WORK/keys.trace" >"$WORK/keys.cols"
    awk '$5 == 1 { found = 1 } END { exit !found }' "$WORK/keys.cols" && pass "Enter reaches the game as START" ||
        fail "no START press in the trace"
    # The selection moves from 0 to 1 inside the menu (scene 8).
    awk 'prev_scene == 8 && $2 == 8 && prev_sel == 0 && $3 == 1 { found = 1 } { prev_scene = $2; prev_sel = $3 }
         END { exit !found }' "$WORK/keys.cols" && pass "Right moves the menu selection" ||
        fail "the menu selection never moved from 0 to 1 in scene 8"
    [ "$(cat "$SHOTS/covert-0001.png")" = "not a picture" ] && pass "an existing covert-0001.png is left alone" ||
        fail "covert-0001.png was overwritten"
    n=0
    for number in 0002 0003; do
        line=$(grep -F "$SHOTS/covert-$number.png" "$WORK/keys.out")
        frame=$(sed -n 's/.*(frame \([0-9]*\)).*/\1/p' <<<"$line")
        if [ -z "$line" ] || [ -z "$frame" ]; then
            fail "no line on standard output names covert-$number.png: $(cat "$WORK/keys.out")"
            continue
        fi
        [ "$(identify -format '%wx%h' "$SHOTS/covert-$number.png" 2>/dev/null)" = "320x240" ] ||
            fail "covert-$number.png is not a 320x240 picture"
        # The same buttons replayed headless draw the same picture in that pass.
        "$BIN" --headless --data "$DATA_ROOT" --input "$WORK/keys.rec" --frames "$((frame + 1))" \
            --screenshot "$frame:$WORK/replay$number.png"
        ae=$(compare -metric AE "$SHOTS/covert-$number.png" "$WORK/replay$number.png" null: 2>&1)
        [ "$ae" = "0" ] && pass "F12 saved covert-$number.png, the picture of pass $frame" ||
            fail "covert-$number.png differs from --screenshot $frame in $ae pixels"
        n=$((n + 1))
    done
    [ "$(grep -c '^Screenshot saved: ' "$WORK/keys.out")" = "2" ] || fail "expected exactly two screenshot lines"
else
    fail "no window: $(cat "$WORK/keys.err")"
fi

# --- Numbers past 32 bits already in the folder: F12 takes the next one ---
export XDG_DATA_HOME=$WORK/high
mkdir -p "$WORK/high/covert/screenshots"
touch "$WORK/high/covert/screenshots/covert-2147483647.png"
if launch high --frames 200; then
    sleep 0.5
    keys key F12
    sleep 0.5
    close_and_wait
    [ "$STATUS" = "0" ] && [ -s "$WORK/high/covert/screenshots/covert-2147483648.png" ] &&
        grep -qF "Screenshot saved: $WORK/high/covert/screenshots/covert-2147483648.png" "$WORK/high.out" &&
        pass "after covert-2147483647.png, F12 writes covert-2147483648.png" ||
        fail "after covert-2147483647.png: status $STATUS, $(ls "$WORK/high/covert/screenshots") $(cat "$WORK/high.out" "$WORK/high.err")"
else
    fail "no window for the high-numbers run: $(cat "$WORK/high.err")"
fi
export XDG_DATA_HOME=${SHOTS%/covert/screenshots}

# --- Rebound in the settings file: d is right, the arrow no longer is; a held key ---
mkdir -p "$XDG_CONFIG_HOME/covert"
printf 'key_right = d\nkey_start = return\n' >"$XDG_CONFIG_HOME/covert/settings.ini"
if launch rebound --frames 400 --trace "$WORK/rebound.trace"; then
    sleep 0.5
    keys key Return
    sleep 0.8
    keys key Right
    sleep 0.3
    keys key Right
    sleep 0.3
    keys keydown d
    sleep 0.6
    keys keyup d
    sleep 0.3
    close_and_wait
    [ "$STATUS" = "0" ] || fail "rebound run: exit status $STATUS"
    [ -s "$WORK/rebound.err" ] && fail "settings warnings: $(cat "$WORK/rebound.err")"
    columns "$WORK/rebound.trace" >"$WORK/rebound.cols"
    last=$(tail -1 "$WORK/rebound.cols" | awk '{ print $2, $3 }')
    [ "$last" = "8 1" ] && pass "only the rebound key moved the selection (once for one press)" ||
        fail "after Right, Right and a held d: scene and selection are '$last', expected '8 1'"
    held=$(awk '$4 == 2 { run++; if (run > best) best = run } $4 != 2 { run = 0 } END { print best + 0 }' "$WORK/rebound.cols")
    [ "$held" -ge 8 ] && pass "a key held for 0.6 s is seen in $held consecutive polls" ||
        fail "held d seen in only $held consecutive polls"
else
    fail "no window with rebound keys: $(cat "$WORK/rebound.err")"
fi
rm -f "$XDG_CONFIG_HOME/covert/settings.ini"

# --- A screenshot directory that cannot be made: said once, the game goes on ---
echo "a file, not a directory" >"$WORK/blocked"
if XDG_DATA_HOME=$WORK/blocked launch blocked --frames 400 --trace "$WORK/blocked.trace"; then
    sleep 0.5
    keys key F12
    sleep 0.8
    kill -0 "$GAME" 2>/dev/null && pass "the game goes on after a failed screenshot" ||
        fail "the game stopped after a failed screenshot"
    close_and_wait
    [ "$STATUS" = "0" ] || fail "blocked run: exit status $STATUS"
    grep -q "cannot save a screenshot: cannot create directory '$WORK/blocked/covert/screenshots'" "$WORK/blocked.err" &&
        pass "the failed screenshot is explained on standard error" ||
        fail "no clear message: $(cat "$WORK/blocked.err")"
    grep -q 'Screenshot saved' "$WORK/blocked.out" && fail "a screenshot was reported saved"
else
    fail "no window for the blocked run: $(cat "$WORK/blocked.err")"
fi

finish "desktop input"
