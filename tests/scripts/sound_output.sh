#!/bin/bash
# What reaches the audio device. The game plays the start of level 0 (a message, footsteps
# and jumps, the volume down to 0 and up to the top step) through SDL's disk audio
# driver, and `covert_sound check-stream` rebuilds the stream the trace's audio events and
# the sound files should make: every sound at its pass, scaled by the volume, cut by the
# next one on channel 0, music wherever it plays and silence elsewhere, tracks replacing
# each other and looping seamlessly. Track 9 is swapped for a 2-second loop so that the
# short run hears it loop. The same run with each deliberate mixer fault (old sample
# format, wrong volume scale, no loop; preloaded from tests/faults) must fail the check.
# Every message's speech stands at least 8 dB over the message music.
# Usage: sound_output.sh <covert-binary> <built-data-dir> <source-dir>
set -u
BIN=$1
DATA=$(cd "$2" && pwd)
BUILD=$(dirname "$BIN")
. "$(dirname "$0")/lib/checks.sh"
need_tools sox
CHECK=$BUILD/tools/sound/covert_sound
FAULT=$BUILD/tests/libcovert_audio_fault.so
[ -x "$CHECK" ] || { echo "skipped: no $CHECK"; exit 0; }
[ -f "$FAULT" ] || { echo "skipped: no $FAULT"; exit 0; }

mkdir -p "$WORK/game/data"
for f in "$DATA"/*; do ln -s "$f" "$WORK/game/data/"; done
rm "$WORK/game/data/9.ogg"
sox -n -r 22050 -c 1 -C 3 "$WORK/game/data/9.ogg" synth 2 pluck A3 pluck E4 pluck C#5 fade q 0.002 2 0.4 norm -6 ||
    fail "cannot make the 2-second track"

# The first 254 passes of level 0's own script with the volume keys on top (the browser
# test plays it too).
SCRIPT=$3/tests/web/fixtures/sound_volume.txt

# A windowed run (no --headless) on SDL's dummy video: name, passes, then environment.
play() {
    local name=$1 frames=$2
    shift 2
    env "$@" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=40 SDL_DISKAUDIOFILE="$WORK/$name.raw" \
        "$BIN" --data "$WORK/game" --warp 0 --input "$SCRIPT" --frames "$frames" \
        --trace "$WORK/$name.trace" >"$WORK/$name.out" 2>&1 || echo "status $?" >>"$WORK/$name.out"
}
preload=(LD_PRELOAD="$FAULT" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0")
# The runs keep real time, so they go side by side: the fault runs need only the first
# loop of track 9 (around pass 86).
play good 270 &
for fault in format volume loop; do
    play "$fault" 110 "${preload[@]}" COVERT_TEST_AUDIO_FAULT=$fault &
done
wait

# A full-scale sample or two may come where the loudest effect meets a music peak at the top step.
"$CHECK" check-stream "$WORK/good.raw" "$WORK/good.trace" "$WORK/game/data" 20 >"$WORK/good.check"
status=$?
cat "$WORK/good.check"
[ "$status" = 0 ] && pass "the stream is the one the trace and the sound files make" ||
    fail "the stream differs from the one the trace and the sound files make (run: $(cat "$WORK/good.out"))"
grep -q "loops at frame" "$WORK/good.check" || fail "the run heard no loop seam"
grep -q "^  *127 .* 2\.07" "$WORK/good.check" || fail "no music measured at the top step"

# Each fault, and the failure the check must report for it.
for case in "format:is not in the stream" "volume:/128 in buffer" "loop:stops at its end"; do
    fault=${case%%:*}
    want=${case#*:}
    "$CHECK" check-stream "$WORK/$fault.raw" "$WORK/$fault.trace" "$WORK/game/data" 20 >"$WORK/$fault.check"
    status=$?
    if [ "$status" != 0 ] && grep -q "^FAIL: .*$want" "$WORK/$fault.check"; then
        pass "fault '$fault' fails the check: $(grep -m1 "^FAIL: .*$want" "$WORK/$fault.check")"
    else
        fail "fault '$fault' not caught (status $status): $(grep FAIL "$WORK/$fault.check" | head -3)"
    fi
done

"$CHECK" speech-margins "$DATA" 8 >"$WORK/margins"
status=$?
cat "$WORK/margins"
[ "$status" = 0 ] && pass "every message's speech is 8 dB or more over the message music" ||
    fail "speech of a message less than 8 dB over the message music (the lines marked FAIL above)"
finish "sound output"
