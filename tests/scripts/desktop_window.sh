#!/bin/bash
# The desktop window under virtual X servers: its size by default, with --scale and with
# the settings file; the picture it shows (a whole-number nearest-neighbour enlargement of
# the frame a headless run draws, on 32- and 16-bit screens); fullscreen from the start
# and with Alt+Enter (letterboxed, black borders, not a START press); and a clean exit 0
# when the window is closed.
# Usage: desktop_window.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")   # the directory that holds data/

for tool in Xvfb xdotool xwininfo python3 import convert compare identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 0
    fi
done

WORK=$(mktemp -d)
XPIDS=()
GAME=""
cleanup() {
    [ -n "$GAME" ] && kill "$GAME" 2>/dev/null
    for p in "${XPIDS[@]}"; do
        kill "$p" 2>/dev/null
        wait "$p" 2>/dev/null
    done
    rm -rf "$WORK"
}
trap cleanup EXIT

export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/share
FAILS=0
fail() { echo "FAIL: $*"; FAILS=$((FAILS + 1)); }
pass() { echo "ok: $*"; }

# Starts a virtual X server with one screen of the given geometry on a free display
# (from :57 up) and exports DISPLAY for it. Not to be run in a subshell: the server's
# pid must reach XPIDS here, for the cleanup.
start_x() {
    local n pid i
    for n in $(seq 57 140); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "$1" -nolisten tcp -noreset >"$WORK/xvfb$n.log" 2>&1 &
        pid=$!
        # Ours once its lock names our pid (another test may be racing for the same number).
        for i in $(seq 100); do
            [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ] && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        if kill -0 "$pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] &&
            [ "$(tr -d ' \n' <"/tmp/.X$n-lock" 2>/dev/null)" = "$pid" ]; then
            XPIDS+=("$pid")
            export DISPLAY=":$n"
            return 0
        fi
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    return 1
}

cat >"$WORK/close.py" <<'EOF'
# Asks a window to close the way a window manager does: a WM_DELETE_WINDOW message.
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
e = Event()
e.xclient.type = 33   # ClientMessage
e.xclient.window = window
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(d, window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
EOF

# Starts the game windowed (arguments as given, output in $WORK/<name>.out/.err) and
# waits for its window: sets GAME (pid) and WIN (window id).
launch() {
    local name=$1 i try
    shift
    for try in 1 2; do
        "$BIN" --data "$DATA_ROOT" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
        GAME=$!
        WIN=""
        for i in $(seq 200); do
            WIN=$(xdotool search --name '^Covert$' 2>/dev/null | head -1)
            [ -n "$WIN" ] && return 0
            kill -0 "$GAME" 2>/dev/null || break
            sleep 0.05
        done
        # A busy machine's X server can refuse a connection once; try again then.
        wait "$GAME" 2>/dev/null
        GAME=""
        grep -q "open X11 display" "$WORK/$name.err" || return 1
    done
    return 1
}

# Closes the window and waits for the game to end; its exit status in STATUS.
close_and_wait() {
    local i
    python3 "$WORK/close.py" "$WIN" || true
    for i in $(seq 200); do
        kill -0 "$GAME" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$GAME" 2>/dev/null; then
        kill "$GAME"
        wait "$GAME" 2>/dev/null
        STATUS="still running"
    else
        wait "$GAME"
        STATUS=$?
    fi
    GAME=""
}

size_of() {
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}

# Headless pictures of passes 0-299 with no buttons pressed: what any windowed run
# without presses shows, pass for pass.
mkdir -p "$WORK/frames"
args=()
for f in $(seq 0 299); do args+=(--screenshot "$f:$WORK/frames/f$(printf %03d "$f").png"); done
"$BIN" --headless --data "$DATA_ROOT" --frames 300 "${args[@]}" || fail "headless reference run"
identify -format '%# %f\n' "$WORK"/frames/*.png >"$WORK/frames.sig"

# True when capture $1 is an exact $2-times nearest-neighbour enlargement (fuzz $3) of
# one of the reference frames.
shows_a_frame() {
    local cap=$1 s=$2 fuzz=$3 f small
    small="$WORK/small.png"
    convert "$cap" -sample 320x240! "$small"
    convert "$small" -sample "$((320 * s))x$((240 * s))!" "$WORK/again.png"
    [ "$(compare -metric AE -fuzz "$fuzz" "$cap" "$WORK/again.png" null: 2>&1)" = "0" ] || return 1
    if [ "$fuzz" = "0" ]; then
        grep -q "^$(identify -format '%#' "$small") " "$WORK/frames.sig"
        return
    fi
    for f in "$WORK"/frames/*.png; do
        [ "$(compare -metric AE -fuzz "$fuzz" "$small" "$f" null: 2>&1)" = "0" ] && return 0
    done
    return 1
}

# --- A 1920x1080 screen, 24-bit colour ---
start_x 1920x1080x24 || { echo "skipped: no free X display"; exit 0; }

if launch default --frames 250 --trace "$WORK/default.trace"; then
    size=$(size_of "$WIN")
    [ "$size" = "1280x960" ] && pass "default window on 1920x1080 is $size" ||
        fail "default window on 1920x1080 is $size, expected 1280x960 (scale 4)"
    sleep 1.5
    import -window "$WIN" "$WORK/default.png"
    shows_a_frame "$WORK/default.png" 4 0 && pass "the window shows a frame enlarged 4 times, pixel for pixel" ||
        fail "the window's picture is not a 4x nearest-neighbour frame"
    close_and_wait
    [ "$STATUS" = "0" ] && pass "closing the window exits with status 0" ||
        fail "closing the window: exit status $STATUS"
    lines=$(wc -l <"$WORK/default.trace")
    [ "$lines" -gt 0 ] && [ "$lines" -lt 250 ] && pass "the game ended at the close, after $lines passes" ||
        fail "trace has $lines lines: the close did not end the game early"
    [ -s "$WORK/default.err" ] && fail "stderr not empty: $(cat "$WORK/default.err")"
else
    fail "no window by default: $(cat "$WORK/default.err")"
fi

# The first run wrote the settings file; scale 2 there, then --scale 3 over it.
settings=$XDG_CONFIG_HOME/covert/settings.ini
[ -f "$settings" ] && pass "first run wrote $settings" || fail "no settings file written"
for case in "3::960x720" "1::320x240" ":2:640x480" "3:2:960x720"; do
    IFS=: read -r opt file expect <<<"$case"
    sed -i "s/^scale = .*/scale = ${file:-0}/" "$settings"
    set -- --frames 250
    [ -n "$opt" ] && set -- "$@" --scale "$opt"
    if launch "scale$opt$file" "$@"; then
        size=$(size_of "$WIN")
        [ "$size" = "$expect" ] && pass "--scale '${opt}' with scale = ${file:-0} in the file: $size" ||
            fail "--scale '${opt}' with scale = ${file:-0} in the file: $size, expected $expect"
        if [ "$opt" = "3" ] && [ -z "$file" ]; then
            sleep 1
            import -window "$WIN" "$WORK/scale3.png"
            shows_a_frame "$WORK/scale3.png" 3 0 && pass "scale 3 shows a frame enlarged 3 times" ||
                fail "scale 3 picture is not a 3x nearest-neighbour frame"
        fi
        close_and_wait
        [ "$STATUS" = "0" ] || fail "scale run: exit status $STATUS"
    else
        fail "no window with --scale '$opt': $(cat "$WORK/scale$opt$file.err")"
    fi
done
sed -i "s/^scale = .*/scale = 0/" "$settings"

# Fullscreen from the start: the whole screen, the picture at scale 4 in the middle.
if launch full --frames 250 --fullscreen; then
    size=$(size_of "$WIN")
    [ "$size" = "1920x1080" ] && pass "--fullscreen covers the screen ($size)" ||
        fail "--fullscreen window is $size, expected 1920x1080"
    sleep 1.5
    import -window root "$WORK/full.png"
    convert "$WORK/full.png" -crop 1280x960+320+60 +repage "$WORK/full_mid.png"
    shows_a_frame "$WORK/full_mid.png" 4 0 && pass "fullscreen picture: scale 4, centred" ||
        fail "fullscreen picture is not a centred 4x frame"
    border=$(convert "$WORK/full.png" -fill black -draw "rectangle 320,60 1599,1019" -format '%[max]' info:)
    [ "$border" = "0" ] && pass "letterbox borders are black" || fail "letterbox borders are not black (max $border)"
    close_and_wait
    [ "$STATUS" = "0" ] && pass "closing the fullscreen window exits 0" || fail "fullscreen close: exit status $STATUS"
else
    fail "no window with --fullscreen: $(cat "$WORK/full.err")"
fi

# Alt+Enter switches to fullscreen and back, and is not a START press.
if launch altenter --frames 250 --trace "$WORK/altenter.trace"; then
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    sleep 0.4
    xdotool key alt+Return
    sleep 0.6
    WIN=$(xdotool search --name '^Covert$' | head -1)
    size=$(size_of "$WIN")
    [ "$size" = "1920x1080" ] && pass "Alt+Enter: fullscreen ($size)" || fail "Alt+Enter: window is $size, expected 1920x1080"
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    xdotool key alt+Return
    sleep 0.6
    WIN=$(xdotool search --name '^Covert$' | head -1)
    size=$(size_of "$WIN")
    [ "$size" = "1280x960" ] && pass "Alt+Enter again: back to the window ($size)" ||
        fail "Alt+Enter again: window is $size, expected 1280x960"
    close_and_wait
    [ "$STATUS" = "0" ] || fail "Alt+Enter run: exit status $STATUS"
    starts=$(python3 -c '
import json, sys
print(sum(1 for l in open(sys.argv[1]) if json.loads(l)["ButtonCounters"][8]))' "$WORK/altenter.trace")
    [ "$starts" = "0" ] && pass "Alt+Enter is not a START press" || fail "START seen in $starts passes during Alt+Enter"
else
    fail "no window for the Alt+Enter run: $(cat "$WORK/altenter.err")"
fi

# --- A 1366x768 screen, 16-bit colour: scale 2, the 16-bit blit ---
# The first server is done with.
kill "${XPIDS[0]}" 2>/dev/null
start_x 1366x768x16 || { echo "skipped: no second free X display"; exit "$((FAILS > 0))"; }
if launch small --frames 250; then
    size=$(size_of "$WIN")
    [ "$size" = "640x480" ] && pass "default window on 1366x768 is $size" ||
        fail "default window on 1366x768 is $size, expected 640x480 (scale 2)"
    sleep 1.5
    import -window "$WIN" "$WORK/small16.png"
    # The X server's 16-bit pixels come back through ImageMagick's own widening to 8 bits.
    shows_a_frame "$WORK/small16.png" 2 3% && pass "16-bit screen shows a frame enlarged 2 times" ||
        fail "16-bit screen picture is not a 2x frame"
    close_and_wait
    [ "$STATUS" = "0" ] || fail "16-bit run: exit status $STATUS"
else
    fail "no window on the 16-bit screen: $(cat "$WORK/small.err")"
fi

if [ "$FAILS" -gt 0 ]; then
    echo "$FAILS check(s) failed"
    exit 1
fi
echo "all desktop window checks passed"
