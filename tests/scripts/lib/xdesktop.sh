# xdesktop.sh -- shared by the desktop tests: a work directory, virtual X servers on free
# displays, launching the game windowed, closing it, window sizes. Sourced, not run.
# Needs BIN and DATA_ROOT set by the caller.
. "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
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

# Sends keys to the game window (WIN): xdotool arguments, after giving it the focus.
keys() {
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    xdotool "$@"
}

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

# Waits up to $1 seconds for the game to end; its status in STATUS ("still running" if not).
wait_end() {
    local i
    for i in $(seq $(($1 * 20))); do
        kill -0 "$GAME" 2>/dev/null || break
        sleep 0.05
    done
    if kill -0 "$GAME" 2>/dev/null; then
        STATUS="still running"
    else
        wait "$GAME"
        STATUS=$?
        GAME=""
    fi
}

# Closes the window and waits for the game to end; its exit status in STATUS.
close_and_wait() {
    python3 "$WORK/close.py" "$WIN" || true
    wait_end 10
    if [ "$STATUS" = "still running" ]; then
        kill "$GAME"
        wait "$GAME" 2>/dev/null
        GAME=""
    fi
}

size_of() {
    xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'
}
