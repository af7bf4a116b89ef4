#!/bin/bash
# What reaches the audio device over SDL 1.2's compatibility library (SDL 1.2 on SDL 2,
# unpacked by setup.sh beside the classic library the build links). The game plays the
# start of level 0 with the volume keys in a window under a virtual X server through
# SDL 2's disk audio driver, which runs at 44100 Hz stereo and resamples the mixer's
# 22050 Hz mono. The stream is taken back to 22050 Hz mono and `covert_sound check-stream
# --resampled` finds every sound by correlation and judges the levels: music wherever it
# plays, silence at volume 0, each volume step's gain. The process's mappings show that
# the compatibility library is the one that ran. The old unsigned sample format, which on
# this library plays full-scale noise, and a wrong volume scale must fail the check.
# Usage: sound_output_compat.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA=$(cd "$2" && pwd)
DATA_ROOT=$(dirname "$DATA")
SCRIPT=$3/tests/web/fixtures/sound_volume.txt
. "$(dirname "$0")/lib/xdesktop.sh"
. "$(dirname "$0")/lib/sound_run.sh"
need_tools Xvfb xdotool

COMPAT_ROOT=${COVERT_SDL12_COMPAT:-/opt/covert-sdl12-compat}
COMPAT=$(find "$COMPAT_ROOT" -name libSDL-1.2.so.0 2>/dev/null | head -1)
if [ -z "$COMPAT" ]; then
    fail "no SDL 1.2 compatibility library in $COMPAT_ROOT (./setup.sh unpacks it there)"
    finish "compatibility library sound output"
fi
COMPAT_DIR=$(cd "$(dirname "$COMPAT")" && pwd -P)
start_x 640x480x24 || { fail "no virtual X server"; finish "compatibility library sound output"; }

# SDL 2's disk driver takes the same variables; a 23 ms pause per write keeps it in real time.
compat=(SDL_VIDEODRIVER=x11 SDL_DISKAUDIODELAY=23 LD_LIBRARY_PATH="$COMPAT_DIR")
play good 270 "${compat[@]}" &
runs=($!)
for fault in format volume; do
    play "$fault" 110 "${compat[@]}" "${preload[@]}" COVERT_TEST_AUDIO_FAULT=$fault &
    runs+=($!)
done

# The libraries the running game mapped: the compatibility library and SDL 2 under it,
# not the classic library.
for i in $(seq 600); do
    pid=$(cat "$WORK/good.pid" 2>/dev/null)
    [ -n "$pid" ] && grep -q 'libSDL2' "/proc/$pid/maps" 2>/dev/null && break
    sleep 0.05
done
cp "/proc/$pid/maps" "$WORK/maps" 2>/dev/null
sdl12=$(awk '/libSDL-1\.2/ { print $6 }' "$WORK/maps" | sort -u)
if [ -n "$sdl12" ] && [ "$(readlink -f "$sdl12")" = "$(readlink -f "$COMPAT")" ] && grep -q 'libSDL2-2\.0' "$WORK/maps"; then
    pass "the game runs on the compatibility library ($sdl12, over $(awk '/libSDL2/ { print $6 }' "$WORK/maps" | sort -u | head -1))"
else
    fail "the game did not run on the compatibility library: SDL 1.2 from '${sdl12:-nowhere}'"
fi
window() { xdotool search --name '^Covert$' >/dev/null 2>&1; }
# While the game runs (a loaded machine with three games at once is slow to open one).
for i in $(seq 600); do
    window && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
check "the game opened its window on $DISPLAY" window
wait "${runs[@]}"   # not the X server

# Back to the mixer's rate, one channel (the device plays it on both), without dither:
# silence must stay silence.
for run in good format volume; do
    sox -D -V1 -t raw -r 44100 -c 2 -e signed -b 16 "$WORK/$run.raw" -t raw -r 22050 -c 1 -e signed -b 16 \
        "$WORK/$run.22050" remix 1 rate -v 22050 || fail "cannot resample the $run stream"
done
"$CHECK" check-stream --resampled "$WORK/good.22050" "$WORK/good.trace" "$WORK/game/data" 20 >"$WORK/good.check"
status=$?
cat "$WORK/good.check"
[ "$status" = 0 ] && pass "the stream is the one the trace and the sound files make" ||
    fail "the stream differs from the one the trace and the sound files make (run: $(cat "$WORK/good.out"))"
for sound in "speech 6" "speech 20" "speech 7" "effect 2 of pass 6" "music 5 of pass 9"; do
    grep -q "^$sound.*: at frame" "$WORK/good.check" || fail "$sound not found in the stream"
done
grep -q "^ *0 .* silent *silent" "$WORK/good.check" || fail "no silence measured at volume 0"
grep -q "^  *127 .* 2\.0[5-9]" "$WORK/good.check" || fail "no music measured at the top step"

FAULT_CHECK_OPTIONS=--resampled faults_fail 22050 "format:is not in the stream" "volume:/128 in buffer"
finish "compatibility library sound output"
