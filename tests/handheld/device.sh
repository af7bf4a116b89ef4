#!/usr/bin/env bash
# The handheld device of the ARM binary on fixture files, under the emulator in a private
# mount namespace: a tmpfs of fixtures over /dev (so a missing fixture can never reach a
# host device) and the handheld's CPU line bound over /proc/cpuinfo. The binary plays
# with buttons from its button device, one state a poll; the screen and the sound card
# are plain files, whose queries fail with ENOTTY. A /dev/mem fixture with every button
# pin held sits there too: started with options, the device must leave it alone.
# Then:
# - the buttons it recorded are the script's, and the desktop replaying that recording
#   (which notes where the sound card's channel 0 ran differently from the clip-length
#   model) writes the same trace, the clock's readings aside;
# - the frame buffer holds the desktop's screenshot of the last pass;
# - the sound card's stream holds each clip at its pass, scaled by the volume, and the
#   music looping (device_check.py).
# Usage: device.sh "EMULATOR ARGS" ARM_BIN DESKTOP_BIN DATA HOST_SOUND_TOOL TMPDIR
set -euo pipefail
emulator=$1 arm=$2 desktop=$3 data=$4 tool=$5 tmp=$6
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
[ -x "$desktop" ] || { echo "no desktop binary at $desktop: build it (cmake --build build) or set COVERT_REFERENCE_BINARY"; exit 1; }
command -v unshare > /dev/null || { echo "FAIL: unshare is missing"; exit 1; }
# As root a mount namespace alone; otherwise in a user namespace of our own.
ns=(unshare -m)
[ "$(id -u)" -eq 0 ] || ns=(unshare -rm)
work=$tmp/device
rm -rf "$work" && mkdir -p "$work/dev"
# Two runs: level 0 played by its script (clips, speech, music restarts), and level 5
# left alone for longer than a round of its 22.5 s track (the loop).
play_script=$src/tests/replay/levels/level0.txt
play=400
idle=600
: > "$work/idle.txt"

# Fixtures: the screen (its size), an empty sound card and mixer, the register page
# with every pin low; the button device is each run's own.
head -c 153600 /dev/zero > "$work/dev/fb0"
: > "$work/dev/dsp"
: > "$work/dev/mixer"
truncate -s $((0xC0010000)) "$work/dev/mem"
printf 'Processor\t: ARM920Tid(wb) rev 0 (v4l)\nHardware\t: handheld board\n' > "$work/cpuinfo"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# One run of the ARM binary on the fixtures, on LEVEL with buttons from SCRIPT for PASSES passes;
# its screen and sound files, recording and trace go to $work/NAME.
run_arm() {   # NAME LEVEL SCRIPT PASSES
  local name=$1 level=$2 script=$3 passes=$4 out=$work/$1
  mkdir -p "$out"
  python3 "$here/device_check.py" buttons "$script" "$passes" "$work/dev/GPIO"
  # shellcheck disable=SC2016,SC2086
  "${ns[@]}" bash -c '
    set -e
    mount --make-rprivate /
    fixtures=$1 cpuinfo=$2 out=$3; shift 3
    mount -t tmpfs fixtures /dev
    cp -a "$fixtures"/. /dev/
    mount --bind "$cpuinfo" /proc/cpuinfo
    status=0
    "$@" || status=$?
    cp /dev/fb0 /dev/dsp "$out"/
    cmp -s /dev/mem "$fixtures"/mem || { echo "the register page was written" >&2; status=1; }
    exit $status' _ "$work/dev" "$work/cpuinfo" "$out" $emulator "$arm" --data "$data" --warp "$level" \
    --frames "$passes" --record "$out/rec.txt" --trace "$out/arm.jsonl" 2> "$out/err" ||
    fail "$name: the run ended with status $?"
  [ -s "$out/err" ] && fail "$name: the run reported: $(cat "$out/err")"
  # The desktop replays what the handheld saw.
  "$desktop" --headless --data "$data" --warp "$level" --frames "$passes" --input "$out/rec.txt" \
    --trace "$out/desktop.jsonl" --screenshot $((passes - 1)):"$out/desktop.png" 2> "$out/desktop.err" ||
    fail "$name: the desktop's replay failed: $(cat "$out/desktop.err")"
  python3 "$here/device_check.py" recorded "$script" "$out/rec.txt" "$passes" || fail "$name: recorded buttons"
  python3 "$here/device_check.py" traces "$out/arm.jsonl" "$out/desktop.jsonl" ||
    fail "$name: the desktop's replay of the handheld's recording differs from its trace"
  python3 "$here/device_check.py" screen "$out/fb0" "$out/desktop.png" || fail "$name: screen at pass $((passes - 1))"
}

run_arm play 0 "$play_script" "$play"
run_arm idle 5 "$work/idle.txt" "$idle"
python3 "$here/device_check.py" sound "$work/play/dsp" "$work/play/arm.jsonl" "$data/data" "$tool" "$work" 20 0 ||
  fail "play: sound stream"
python3 "$here/device_check.py" sound "$work/idle/dsp" "$work/idle/arm.jsonl" "$data/data" "$tool" "$work" 0 1 ||
  fail "idle: sound stream"

if [ "$failures" -eq 0 ]; then
  rm -rf "$work"
  echo "device: buttons, screen and sound of the handheld device on fixtures agree with the desktop"
fi
exit "$failures"
