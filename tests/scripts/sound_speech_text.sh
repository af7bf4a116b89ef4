#!/bin/bash
# sound_speech_text.sh -- every caption has its speech clip, built, and the clip's text
# says what the caption says: most of the caption's words occur in the spoken text, so
# a clip cannot be swapped with another message's or left out.
#   bash sound_speech_text.sh <covert-binary> <built-data-dir> <source-dir>
set -u
data=$2
src=$3
failures=0

words() { tr 'A-Z' 'a-z' | tr -c 'a-z0-9\n' ' ' | tr ' ' '\n' | grep -v '^$'; }

while IFS='|' read -r caption clip line0 line1 line2; do
  [[ $caption =~ ^[0-9]+$ ]] || continue
  text="$src/content/speech/e$clip.txt"
  if [ ! -f "$text" ]; then echo "FAIL: caption $caption: no $text"; failures=$((failures + 1)); continue; fi
  if [ ! -f "$data/e$clip.wav" ]; then echo "FAIL: caption $caption: e$clip.wav not built"; failures=$((failures + 1)); fi
  spoken=$(grep -v -e '^@' -e '^#' "$text" | words | sort -u)
  total=0
  found=0
  for w in $(printf '%s %s %s\n' "$line0" "$line1" "$line2" | words); do
    total=$((total + 1))
    if grep -qx -- "$w" <<< "$spoken"; then found=$((found + 1)); fi
  done
  # Captions are cut to 48 letters and clipped ("djumps" for double jumps), so allow a few misses.
  if [ $((found * 10)) -lt $((total * 6)) ]; then
    echo "FAIL: caption $caption (e$clip): only $found of $total caption words are spoken"
    failures=$((failures + 1))
  fi
done < "$src/content/text/captions.txt"

# The fixed clips: the menu entries and the two message prompts.
expect=("new game" "load game" "briefing" "tutorial" "options" "quit game" "incoming message" "end of message")
for n in 0 1 2 3 4 5 6 7; do
  said=$(grep -v -e '^@' -e '^#' "$src/content/speech/e$n.txt" | words | tr '\n' ' ')
  [ "$said" = "${expect[$n]} " ] || { echo "FAIL: e$n says '$said', not '${expect[$n]}'"; failures=$((failures + 1)); }
  [ -f "$data/e$n.wav" ] || { echo "FAIL: e$n.wav not built"; failures=$((failures + 1)); }
done

echo "$failures failure(s)"
[ "$failures" = 0 ]
