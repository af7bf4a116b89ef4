#!/bin/bash
# sound_speech_headroom.sh -- the speech build speaks its loudest clips without sox
# clipping anything in the radio filters (it used to warn for e41 and e42), and makes
# exactly the clips the build holds.
#   bash sound_speech_headroom.sh <covert-binary> <built-data-dir> <source-dir>
set -u
data=$2
src=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v espeak-ng >/dev/null && command -v sox >/dev/null || { echo "skipped: espeak-ng or sox missing"; exit 0; }

for clip in e41 e42; do
  before=$failures
  if ! sh "$src/tools/sound/speak.sh" "$src/content/speech/voice.txt" "$src/content/speech/$clip.txt" \
      "$work/$clip.wav" 2>"$work/$clip.err"; then
    fail "$clip: speak.sh failed: $(cat "$work/$clip.err")"
    continue
  fi
  [ -s "$work/$clip.err" ] && fail "$clip: speak.sh said: $(cat "$work/$clip.err")"
  cmp -s "$work/$clip.wav" "$data/$clip.wav" || fail "$clip: differs from the built $data/$clip.wav"
  peak=$(sox "$work/$clip.wav" -n stats 2>&1 | sed -n 's/^Pk lev dB *//p')
  [ "$peak" = "-1.00" ] || fail "$clip: peak $peak dB, not -1.00"
  [ "$failures" = "$before" ] && echo "ok: $clip spoken without clipping, peak $peak dB"
done

echo "$failures failure(s)"
[ "$failures" = 0 ]
