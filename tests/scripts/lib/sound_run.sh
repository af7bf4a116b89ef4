# sound_run.sh -- shared by the sound output tests: the game's data with track 9 swapped
# for a 2-second loop (so a short run hears it loop), and play, a run of the start of
# level 0 with the volume keys through SDL's disk audio driver. Sourced, not run.
# Needs BIN, DATA (the built data directory), SCRIPT (the button script) and WORK set.
need_tools sox
CHECK=$(dirname "$BIN")/tools/sound/covert_sound
FAULT=$(dirname "$BIN")/tests/libcovert_audio_fault.so
[ -x "$CHECK" ] || { echo "skipped: no $CHECK"; exit 0; }
[ -f "$FAULT" ] || { echo "skipped: no $FAULT"; exit 0; }

mkdir -p "$WORK/game/data"
for f in "$DATA"/*; do ln -s "$f" "$WORK/game/data/"; done
rm "$WORK/game/data/9.ogg"
sox -n -r 22050 -c 1 -C 3 "$WORK/game/data/9.ogg" synth 2 pluck A3 pluck E4 pluck C#5 fade q 0.002 2 0.4 norm -6 ||
    fail "cannot make the 2-second track"

# A windowed run (no --headless): name, passes, then environment, which may override the
# dummy video and the disk driver's pace. The game's pid goes to $WORK/<name>.pid.
play() {
    local name=$1 frames=$2
    shift 2
    env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=40 SDL_DISKAUDIOFILE="$WORK/$name.raw" "$@" \
        "$BIN" --data "$WORK/game" --warp 0 --input "$SCRIPT" --frames "$frames" \
        --trace "$WORK/$name.trace" >"$WORK/$name.out" 2>&1 &
    echo $! >"$WORK/$name.pid"
    wait $! || echo "status $?" >>"$WORK/$name.out"
}
# The environment of a run with a deliberate mixer fault (tests/faults/audio_fault.cpp)
# comes after this.
preload=(LD_PRELOAD="$FAULT" ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0")

# Each deliberate fault's run must fail the check with its own message. Arguments: the
# stream's file suffix (raw, or that of a resampled copy), then `fault:message` cases;
# FAULT_CHECK_OPTIONS, if set, goes before the check's arguments.
faults_fail() {
    local suffix=$1 case fault want status
    shift
    for case; do
        fault=${case%%:*}
        want=${case#*:}
        "$CHECK" check-stream ${FAULT_CHECK_OPTIONS:-} "$WORK/$fault.$suffix" "$WORK/$fault.trace" "$WORK/game/data" 20 \
            >"$WORK/$fault.check"
        status=$?
        if [ "$status" != 0 ] && grep -q "^FAIL: .*$want" "$WORK/$fault.check"; then
            pass "fault '$fault' fails the check: $(grep -m1 "^FAIL: .*$want" "$WORK/$fault.check")"
        else
            fail "fault '$fault' not caught (status $status): $(grep FAIL "$WORK/$fault.check" | head -3)"
        fi
    done
}
