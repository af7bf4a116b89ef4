#!/usr/bin/env bash
# A headless run stopped by SIGTERM or SIGINT ends as the end of the game does: the pass
# it is in completes, the recording under its name holds every pass played and nothing
# else is left beside it, and the status is 128 + the signal's number.
# Usage: recording_signals.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
covert=$1
data=$(dirname "$2")
. "$(dirname "$0")/lib/checks.sh"

# A long session: A pressed at every even pass.
python3 -c "
import sys
with open(sys.argv[1], 'w') as f:
    for p in range(0, 400001, 2):
        f.write('%d A\n' % p)
" "$WORK/alt.txt"

kills=0 good=0
for signal in TERM INT; do
  number=$(kill -l "$signal")
  for k in $(seq 8); do
    dir=$WORK/$signal$k
    mkdir "$dir"
    # setsid: the run gets the signal alone, as a service manager sends it.
    setsid "$covert" --headless --data "$data" --warp 1 --input "$WORK/alt.txt" --record "$dir/rec.txt" \
      --trace "$dir/trace.jsonl" >/dev/null 2>"$dir/err" </dev/null &
    pid=$!
    # Once it plays (its trace has begun), at a different moment each time.
    for i in $(seq 200); do [ -s "$dir/trace.jsonl" ] && break; sleep 0.02; done
    sleep "0.$((RANDOM % 6))$((RANDOM % 10))"
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    kills=$((kills + 1))
    # The passes played are those with a trace line.
    last=$(tail -1 "$dir/trace.jsonl" | sed 's/^{"FrameCounter":\([0-9]*\),.*/\1/')
    presses=$(grep -c ' A$' "$dir/rec.txt" 2>/dev/null)
    expected=$((last / 2 + 1))
    lastline=$(grep -E '^[0-9]' "$dir/rec.txt" | tail -1)
    others=$(ls "$dir" | grep -v -x -e rec.txt -e trace.jsonl -e err)
    if [ "$status" = $((128 + number)) ] && [ -z "$others" ] && [ "$presses" = "$expected" ] &&
        [ "$lastline" = "$(((last / 2) * 2)) A" ] && [ ! -s "$dir/err" ] &&
        "$covert" --headless --data "$data" --frames 1 --input "$dir/rec.txt" >/dev/null 2>&1; then
      good=$((good + 1))
    else
      fail "SIG$signal $k: status $status, last pass $last, $presses presses recorded of $expected" \
        "(last line '$lastline'), left beside it: '$others', stderr: $(cat "$dir/err")"
    fi
  done
done
[ "$good" = "$kills" ] && pass "$good of $kills TERM and INT kills: every pass played recorded, nothing left beside it"

finish "recording signal"
