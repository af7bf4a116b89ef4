#!/bin/bash
# sound_files.sh -- the built sounds measured with sox, independently of our own tool:
# format, length limits, no clipping, and music loops whose end joins their start.
#   bash sound_files.sh <covert-binary> <built-data-dir> <source-dir>
set -u
data=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

command -v sox >/dev/null || { echo "sox is not installed"; exit 1; }

# file | shortest | longest (seconds)
checks="s0.wav 0.02 0.1
s1.wav 0.01 0.1
s2.wav 0.05 0.5
s3.wav 0.05 0.5
s4.wav 0.05 0.5
s5.wav 0.1 0.8
s6.wav 0.03 0.5
s7.wav 0.1 0.8"
for n in 0 1 2 3 4 5 6 7; do checks="$checks
e$n.wav 0.3 2.5"; done
for n in 20 21 22 23 24 25 30 31 32 33 40 41 42 50 51 52 53 60 70 71; do checks="$checks
e$n.wav 1 12"; done
for n in $(seq 0 15); do checks="$checks
$n.ogg 20 60"; done

while read -r file shortest longest; do
  path="$data/$file"
  [ -f "$path" ] || { fail "$file missing"; continue; }
  info=$(soxi "$path" 2>&1) || { fail "$file: sox cannot read it: $info"; continue; }
  rate=$(soxi -r "$path")
  channels=$(soxi -c "$path")
  [ "$rate" = 22050 ] || fail "$file: $rate Hz"
  [ "$channels" = 1 ] || fail "$file: $channels channels"
  case "$file" in
    *.wav) [ "$(soxi -b "$path")" = 16 ] || fail "$file: not 16-bit" ;;
    *.ogg) soxi -t "$path" | grep -q vorbis || fail "$file: not Ogg Vorbis" ;;
  esac
  seconds=$(soxi -D "$path")
  stat=$(sox "$path" -n stat 2>&1)
  max=$(echo "$stat" | awk '/Maximum amplitude/ {print $3}')
  min=$(echo "$stat" | awk '/Minimum amplitude/ {print $3}')
  awk -v s="$seconds" -v lo="$shortest" -v hi="$longest" 'BEGIN { exit !(s >= lo && s <= hi) }' ||
    fail "$file: $seconds s, outside $shortest-$longest s"
  # Full scale is 1.0; anything at 0.99 or above has clipped (or is about to).
  awk -v a="$max" -v b="$min" 'BEGIN { exit !(a < 0.99 && b > -0.99) }' || fail "$file: peak $max / $min clips"
  if [[ $file == *.ogg ]]; then
    # The join: last sample to first must be no bigger a step than the track's
    # ordinary loud steps (99th percentile of |x[i+1]-x[i]|), i.e. no click.
    # One pass: the seam (last sample to first) and a histogram of the integer steps,
    # which gives the 99th percentile without sorting a million lines.
    read -r seam p99 < <(sox "$path" -t s16 -e signed-integer -b 16 - 2>/dev/null | od -An -v -td2 -w2 |
      awk 'NR == 1 { f = $1 } NR > 1 { d = $1 - p; if (d < 0) d = -d; count[d]++; n++ } { p = $1 }
        END { s = p - f; if (s < 0) s = -s
              for (d = 0; d <= 65536; d++) { sum += count[d]; if (sum >= n * 0.99) break }
              print s, d }')
    [ "$seam" -le "$p99" ] || fail "$file: seam step $seam > p99 step $p99 (click at the loop)"
  fi
done <<< "$checks"

echo "$failures failure(s)"
[ "$failures" = 0 ]
