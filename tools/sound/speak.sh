#!/bin/sh
# speak.sh -- speaks one clip's text with espeak-ng and writes it as the game's
# 22050 Hz mono 16-bit WAV.
#
#   speak.sh DEFAULTS.txt CLIP.txt OUT.wav
#
# Both files may hold settings lines "@key value" (voice, speed, pitch, gap, radio);
# the clip's own settings win. Every other line of CLIP.txt, apart from '#' comments,
# is the text to speak.
set -eu

defaults=$1
clip=$2
out=$3

setting() {  # last value of @$1 in the defaults, then in the clip
  value=$(sed -n "s/^@$1[[:space:]]\{1,\}//p" "$defaults" "$clip" | tail -n 1)
  [ -n "$value" ] || { echo "speak.sh: no @$1 for $clip" >&2; exit 1; }
  printf '%s' "$value"
}

voice=$(setting voice)
speed=$(setting speed)
pitch=$(setting pitch)
gap=$(setting gap)
radio=$(setting radio)
text=$(grep -v -e '^@' -e '^#' "$clip" | tr '\n' ' ')
[ -n "$(printf '%s' "$text" | tr -d ' ')" ] || { echo "speak.sh: $clip has no text" >&2; exit 1; }

raw="$out.raw.wav"
part="$out.part.wav"
log="$out.sox.log"
trap 'rm -f "$raw" "$part" "$log"' EXIT
espeak-ng -v "$voice" -s "$speed" -p "$pitch" -g "$gap" -w "$raw" -- "$text"

# Radio messages get a light field-radio colour: the lowest and highest bands
# rolled off. Intelligibility comes first, so no narrow telephone band, no distortion.
case "$radio" in
  on) colour="highpass 170 lowpass 6500" ;;
  off) colour="highpass 60" ;;
  *) echo "speak.sh: @radio must be on or off" >&2; exit 1 ;;
esac

# Trim espeak's leading and trailing silence, leave a short breath at each end,
# peak at -1 dB. -R: repeatable output; -D: no dither, so silence stays exact zero.
# The filters overshoot a voice that peaks at full scale: 3 dB of headroom before them
# (after the trimming, so where a clip starts and ends is unchanged), which norm gives
# back. A clip that still clips fails the build rather than play distorted.
# sox's messages go to a log, shown once whatever happens (the trap removes it).
status=0
# shellcheck disable=SC2086
sox -R -D "$raw" -r 22050 -c 1 -b 16 -e signed-integer "$part" \
  silence 1 0.02 0.3% reverse silence 1 0.02 0.3% reverse \
  gain -3 $colour norm -1 pad 0.04 0.12 2>"$log" || status=$?
cat "$log" >&2
if [ "$status" -ne 0 ]; then
  echo "speak.sh: $clip: sox failed (status $status)" >&2
  exit 1
fi
if grep -q clipped "$log"; then
  echo "speak.sh: $clip: samples clipped" >&2
  exit 1
fi
mv "$part" "$out"
