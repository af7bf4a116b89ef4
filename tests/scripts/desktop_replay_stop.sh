#!/bin/bash
# A windowed replay (--input) can always be stopped, every way a windowed game can: the
# window closed, Esc held, SIGTERM, SIGINT; and the window's own keys (F12) still work.
# The keys pressed meanwhile do not reach the game: the replay's pictures are those of a
# headless replay of the same script. A paused game ends on SIGTERM as well.
# Usage: desktop_replay_stop.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")   # the directory that holds data/
SCRIPT=$3/tests/replay/levels/level1.txt

. "$(dirname "$0")/lib/xdesktop.sh"
need_tools Xvfb xdotool xwininfo python3

canvases() { python3 -c 'import json, sys; [print(json.loads(l)["canvas"]) for l in open(sys.argv[1])]' "$1"; }

start_x 1280x1024x24 || { echo "skipped: no free X display"; exit 0; }

SHOTS=$XDG_DATA_HOME/covert/screenshots
for way in close escape term int; do
    if ! launch "$way" --windowed --warp 1 --input "$SCRIPT" --trace "$WORK/$way.trace"; then
        fail "$way: no window: $(cat "$WORK/$way.err")"
        continue
    fi
    sleep 0.6
    # Game keys pressed during the replay, and F12.
    keys key Left key z key Return
    keys key F12
    sleep 0.4
    case $way in
        close) python3 "$WORK/close.py" "$WIN"; want=0 ;;
        escape) keys keydown Escape; want=0 ;;
        term) kill -TERM "$GAME"; want=143 ;;
        int) kill -INT "$GAME"; want=130 ;;
    esac
    wait_end 10
    [ "$way" = escape ] && xdotool keyup Escape 2>/dev/null
    if [ "$STATUS" = "$want" ]; then
        pass "$way: the replay ends, status $want"
    else
        fail "$way: the replay did not end as asked: status $STATUS (wanted $want)"
        if [ "$STATUS" = "still running" ]; then
            kill -KILL "$GAME"
            wait "$GAME" 2>/dev/null
            GAME=""
        fi
        continue
    fi
    passes=$(wc -l <"$WORK/$way.trace")
    "$BIN" --headless --data "$DATA_ROOT" --warp 1 --input "$SCRIPT" --frames "$passes" \
        --trace "$WORK/$way.replay" >/dev/null 2>&1
    if [ "$passes" -gt 10 ] && cmp -s <(canvases "$WORK/$way.trace") <(canvases "$WORK/$way.replay"); then
        pass "$way: all $passes pictures are the script's: the keys pressed changed nothing"
    else
        fail "$way: the $passes pictures differ from a headless replay's"
    fi
    grep -q "^Screenshot saved: $SHOTS/covert-" "$WORK/$way.out" && pass "$way: F12 saved a screenshot during the replay" ||
        fail "$way: F12 saved no screenshot: $(cat "$WORK/$way.out" "$WORK/$way.err")"
done

# A paused game ends on SIGTERM too: the pause waits outside the main loop, and a signal
# ends it as closing the window does.
if launch paused --windowed --warp 1 --trace "$WORK/paused.trace"; then
    sleep 0.6
    keys key p
    sleep 0.6
    kill -TERM "$GAME"
    wait_end 10
    if [ "$STATUS" = 143 ]; then
        pass "paused: SIGTERM ends the game, status 143"
    else
        fail "paused: SIGTERM did not end the paused game: status $STATUS"
        [ "$STATUS" = "still running" ] && { kill -KILL "$GAME"; wait "$GAME" 2>/dev/null; GAME=""; }
    fi
else
    fail "paused: no window: $(cat "$WORK/paused.err")"
fi

finish "replay stop"
