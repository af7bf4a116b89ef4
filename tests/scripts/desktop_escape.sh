#!/bin/bash
# Esc held for a second ends the windowed game with status 0 (also in fullscreen); taps
# and short presses of Esc do not, and change nothing: the run's picture, pass by pass,
# is that of a headless replay of the same buttons.
# Usage: desktop_escape.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")   # the directory that holds data/

. "$(dirname "$0")/lib/xdesktop.sh"
need_tools Xvfb xdotool xwininfo python3

# Canvas hash of every pass of a trace, one a line.
canvases() { python3 -c 'import json, sys; [print(json.loads(l)["canvas"]) for l in open(sys.argv[1])]' "$1"; }

start_x 1280x1024x24 || { echo "skipped: no free X display"; exit 0; }

for mode in window fullscreen; do
    flag=--windowed
    [ "$mode" = fullscreen ] && flag=--fullscreen
    if ! launch "$mode" "$flag" --frames 3000 --trace "$WORK/$mode.trace" --record "$WORK/$mode.rec"; then
        fail "$mode: no window: $(cat "$WORK/$mode.err")"
        continue
    fi
    sleep 0.5
    # Stray presses: taps, a quick double tap, a press of a fifth of a second.
    keys key Escape
    sleep 0.3
    keys key Escape key Escape
    sleep 0.3
    keys keydown Escape
    sleep 0.2
    keys keyup Escape
    sleep 1.5
    if kill -0 "$GAME" 2>/dev/null; then
        pass "$mode: taps and a short press of Esc leave the game running"
    else
        fail "$mode: the game ended after short Esc presses"
        wait "$GAME" 2>/dev/null
        GAME=""
        continue
    fi
    # Held down: the game ends by itself.
    keys keydown Escape
    wait_end 10
    xdotool keyup Escape 2>/dev/null
    if [ "$STATUS" = 0 ]; then
        pass "$mode: Esc held ends the game with status 0"
    else
        fail "$mode: Esc held: status $STATUS"
        [ "$STATUS" = "still running" ] && close_and_wait
        continue
    fi
    [ -s "$WORK/$mode.err" ] && fail "$mode: stderr: $(cat "$WORK/$mode.err")"
    # Nothing of it reached the game: a headless replay draws the same passes.
    passes=$(wc -l <"$WORK/$mode.trace")
    "$BIN" --headless --data "$DATA_ROOT" --input "$WORK/$mode.rec" --frames "$passes" \
        --trace "$WORK/$mode.replay" >/dev/null 2>&1
    if [ "$passes" -gt 50 ] && cmp -s <(canvases "$WORK/$mode.trace") <(canvases "$WORK/$mode.replay"); then
        pass "$mode: all $passes pictures equal a headless replay's: Esc changed nothing"
    else
        fail "$mode: the $passes pictures differ from the headless replay's"
    fi
    pressed=$(grep -E '^[0-9].*\<(UP|DOWN|LEFT|RIGHT|START|SELECT|A|B|X|Y|L|R|VOLUP|VOLDOWN)\>' "$WORK/$mode.rec" | head -3)
    [ -n "$pressed" ] && fail "$mode: Esc reached the game as buttons: $pressed"
done

finish "Esc"
