#!/bin/bash
# The desktop window under virtual X servers: its size by default, with --scale and with
# the settings file; the picture it shows (a whole-number nearest-neighbour enlargement of
# the frame a headless run draws, on 32- and 16-bit screens); fullscreen from the start
# and with Alt+Enter or F11 (letterboxed, black borders, not a START press); a window the
# player resizes (whole-number scale, centred on black); and a clean exit 0 when the
# window is closed.
# Usage: desktop_window.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA_ROOT=$(dirname "$2")   # the directory that holds data/

. "$(dirname "$0")/lib/xdesktop.sh"
need_tools Xvfb xdotool xwininfo python3 import convert compare identify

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

# Alt+Enter and F11 switch to fullscreen and back, and are not a START press.
for key in alt+Return F11; do
if launch "fs$key" --frames 250 --trace "$WORK/fs$key.trace"; then
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    sleep 0.4
    xdotool key "$key"
    sleep 0.6
    WIN=$(xdotool search --name '^Covert$' | head -1)
    size=$(size_of "$WIN")
    [ "$size" = "1920x1080" ] && pass "$key: fullscreen ($size)" || fail "$key: window is $size, expected 1920x1080"
    xdotool windowfocus --sync "$WIN" 2>/dev/null
    xdotool key "$key"
    sleep 0.6
    WIN=$(xdotool search --name '^Covert$' | head -1)
    size=$(size_of "$WIN")
    [ "$size" = "1280x960" ] && pass "$key again: back to the window ($size)" ||
        fail "$key again: window is $size, expected 1280x960"
    close_and_wait
    [ "$STATUS" = "0" ] || fail "$key run: exit status $STATUS"
    starts=$(python3 -c '
import json, sys
print(sum(1 for l in open(sys.argv[1]) if json.loads(l)["ButtonCounters"][8]))' "$WORK/fs$key.trace")
    [ "$starts" = "0" ] && pass "$key is not a START press" || fail "START seen in $starts passes during $key"
else
    fail "no window for the $key run: $(cat "$WORK/fs$key.err")"
fi
done

# A window resized by the player keeps whole-number scaling, centred on black: 1100x700
# holds scale 2 (640x480) with borders of 230 and 110 pixels; 400x300 scale 1; a window
# made smaller than the picture stays 320x240.
if launch resized --frames 400; then
    for case in 1100x700:2:230:110 400x300:1:40:30 200x100:1:0:0; do
        IFS=: read -r asked s left top <<<"$case"
        xdotool windowsize --sync "$WIN" "${asked%x*}" "${asked#*x}" 2>/dev/null
        sleep 0.6
        size=$(size_of "$WIN")
        [ "$asked" = 200x100 ] && asked=320x240
        import -window "$WIN" "$WORK/resized.png"
        w=$((320 * s)) h=$((240 * s))
        convert "$WORK/resized.png" -crop "${w}x$h+$left+$top" +repage "$WORK/resized_mid.png"
        border=$(convert "$WORK/resized.png" -fill black -draw "rectangle $left,$top $((left + w - 1)),$((top + h - 1))" \
            -format '%[max]' info:)
        [ "$size" = "$asked" ] && shows_a_frame "$WORK/resized_mid.png" "$s" 0 && [ "$border" = "0" ] &&
            pass "resized to $size: a frame at scale $s, black borders $left and $top" ||
            fail "resized to $asked: the window is $size, border max $border, or no frame at scale $s at $left,$top"
    done
    close_and_wait
else
    fail "no window for the resize run: $(cat "$WORK/resized.err")"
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

finish "desktop window"
