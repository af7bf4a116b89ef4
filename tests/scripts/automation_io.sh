#!/usr/bin/env bash
# The automation interface's files when they go wrong: a button script that cannot be
# read whole is an option error, a bad token is quoted short and safe, and a trace,
# recording or screenshot that cannot be written is said once, with its path and the
# reason, and ends the run with status 1; a recording is never left half-written.
# Usage: automation_io.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
covert=$1
data=$(dirname "$2")
. "$(dirname "$0")/lib/checks.sh"
# Runs the game headless with a file-size limit of $1 KiB (writes beyond it fail with
# "File too large" instead of killing the process; standard error, a file here, must
# still fit); status in $status.
limited() {
  local kib=$1; shift
  bash -c 'trap "" XFSZ; ulimit -f "$0"; exec "$@"' "$kib" "$covert" --headless --data "$data" "$@" \
    >"$WORK/out" 2>"$WORK/err" </dev/null
  status=$?
}
run() { "$covert" --headless --data "$data" "$@" >"$WORK/out" 2>"$WORK/err" </dev/null; status=$?; }
status_is() { [ "$status" = "$1" ] || { echo "  status $status, expected $1"; cat "$WORK/err"; return 1; }; }
err_is() { [ "$(cat "$WORK/err")" = "$1" ] || { echo "  stderr: $(head -c 400 "$WORK/err")"; echo "  wanted: $1"; return 1; }; }

# --- Scripts that cannot be read whole ---
mkdir "$WORK/dir"
while IFS='|' read -r path message; do
  check "--input $path" eval 'run --frames 3 --input "$path"; status_is 2 && grep -qF -- "$message" "$WORK/err"'
done <<CASES
$WORK/dir|option '--input': cannot read '$WORK/dir': Is a directory
/proc/self/mem|option '--input': cannot read '/proc/self/mem': Input/output error
/dev/zero|option '--input': '/dev/zero' holds more than 8 MiB, more than a button script may
CASES

# --- A bad token is quoted: 40 bytes at most, control bytes escaped, a NUL kept ---
python3 -c "import sys; open(sys.argv[1], 'w').write('5 ' + 'Q' * (4 << 20) + '\n')" "$WORK/long.txt"
check "a 4 MiB token gives a short message" eval '
  run --input "$WORK/long.txt"; status_is 2 &&
  grep -qF "long.txt:1: unknown button '"'"'$(printf "Q%.0s" $(seq 40))...'"'"'" "$WORK/err" && [ "$(wc -c <"$WORK/err")" -lt 400 ]'
printf '5 A\033[31mRED\0tail\n' >"$WORK/esc.txt"
check "an escape sequence and a NUL are shown, not sent to the terminal" eval '
  run --input "$WORK/esc.txt"; status_is 2 && grep -qF "esc.txt:1: unknown button '"'"'A\\x1b[31mRED\\x00tail'"'"'" "$WORK/err"'

# --- Trace ---
check "--trace /dev/full: said once, status 1" eval '
  run --frames 20 --trace /dev/full; status_is 1 &&
  err_is "covert: cannot write trace '"'"'/dev/full'"'"': No space left on device"'
check "--trace - into a full standard output: status 1" eval '
  "$covert" --headless --data "$data" --frames 20 --trace - >/dev/full 2>"$WORK/err" </dev/null; status=$?;
  status_is 1 && err_is "covert: cannot write trace '"'"'standard output'"'"': No space left on device"'
check "a trace that outgrows the disk: said once, the run ends, status 1" eval '
  limited 16 --frames 500 --trace "$WORK/cut.jsonl"; status_is 1 &&
  err_is "covert: cannot write trace '"'"'$WORK/cut.jsonl'"'"': File too large" &&
  [ "$(wc -l <"$WORK/cut.jsonl")" -lt 500 ]'

# --- Screenshot ---
check "--screenshot into a full device: said once, status 1" eval '
  run --frames 5 --screenshot 2:/dev/full; status_is 1 &&
  err_is "covert: cannot write screenshot '"'"'/dev/full'"'"': No space left on device"'
check "a screenshot that does not fit is not left half-written" eval '
  limited 1 --frames 5 --screenshot 2:"$WORK/shot.png"; status_is 1 &&
  err_is "covert: cannot write screenshot '"'"'$WORK/shot.png'"'"': File too large" && [ ! -e "$WORK/shot.png" ]'

# --- Recording: complete under its name, or the message says what it holds ---
python3 -c "
import sys
with open(sys.argv[1], 'w') as f:
    for p in range(0, 1000, 2):
        f.write('%d %s\n' % (p, 'UP+DOWN+A+B+X+Y+L+R' if p % 4 else 'LEFT+RIGHT+SELECT+X'))
" "$WORK/busy.txt"
check "a recording whose first write does not fit: none at all, status 1" eval '
  limited 1 --frames 600 --input "$WORK/busy.txt" --record "$WORK/rec1.txt"; status_is 1 &&
  err_is "covert: cannot write recording '"'"'$WORK/rec1.txt'"'"': File too large (no recording was written)" &&
  [ ! -e "$WORK/rec1.txt" ] && [ -z "$(ls "$WORK" | grep "^rec1\.txt.")" ]'
check "a recording that outgrows the disk later keeps its last whole version" eval '
  limited 8 --frames 1000 --input "$WORK/busy.txt" --record "$WORK/rec2.txt"; status_is 1 &&
  grep -qF "covert: cannot write recording '"'"'$WORK/rec2.txt'"'"': File too large (the file holds passes 0-" "$WORK/err" &&
  [ -z "$(ls "$WORK" | grep "^rec2\.txt.")" ] && tail -1 "$WORK/rec2.txt" | grep -qE "^[0-9]+ [A-Z+]+$" && grep -qF "0-499 only)" "$WORK/err" &&
  { run --frames 10 --input "$WORK/rec2.txt"; status_is 0; }'

# --- Recording: refused before the first pass where it could never be written ---
mkdir -p "$WORK/recdir"
while IFS='|' read -r args message; do
  check "refused: $args" eval 'run --frames 300 --trace "$WORK/t.jsonl" $args; status_is 2 &&
    grep -qF -- "$message" "$WORK/err" && [ ! -s "$WORK/t.jsonl" ]'
done <<CASES
--record $WORK/recdir|option '--record': cannot write '$WORK/recdir': it is a directory
--record /dev/null|option '--record': cannot write '/dev/null': not a regular file
--record $WORK/nodir/r.txt|option '--record': cannot write '$WORK/nodir/r.txt': no directory '$WORK/nodir'
CASES
# The same file for two outputs, however it is spelt.
touch "$WORK/exists.txt"
while IFS='|' read -r args message; do
  check "refused: $args" eval '(cd "$WORK" && run --frames 10 $args; exit $status); status=$?;
    status_is 2 && grep -qF -- "$message" "$WORK/err"'
done <<CASES
--trace $WORK/same.txt --record $WORK/same.txt|options '--trace' and '--record' both write '$WORK/same.txt'
--record $WORK/exists.txt --trace $WORK/recdir/../exists.txt|options '--trace' and '--record' both write '$WORK/exists.txt'
--screenshot 3:$WORK/s.png --screenshot 5:./s.png|options '--screenshot' and '--screenshot' both write './s.png'
--trace $WORK/shot.png --screenshot 2:$WORK/shot.png|options '--trace' and '--screenshot' both write '$WORK/shot.png'
CASES
[ -s "$WORK/exists.txt" ] && fail "a refused run wrote into an output" || pass "a refused run leaves its outputs alone"

# A file named like the recording plus .part is someone else's: left as it is.
echo "someone else's" >"$WORK/rec3.txt.part"
check "--record X leaves an unrelated X.part alone" eval '
  run --frames 600 --input "$WORK/busy.txt" --record "$WORK/rec3.txt"; status_is 0 &&
  [ "$(cat "$WORK/rec3.txt.part")" = "someone else'"'"'s" ] && [ "$(ls "$WORK" | grep -c "^rec3\.txt")" = 2 ]'

# Appended, not rewritten: every byte written to the recording is one that stays, and
# the file is renamed into place once (the first time it is written).
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  python3 -c "
import sys
with open(sys.argv[1], 'w') as f:
    for p in range(0, 6000, 2):
        f.write('%d A\n' % p)
" "$WORK/alt.txt"
  strace -f -y -e trace=write,rename,renameat,renameat2 -e signal=none -o "$WORK/strace" \
    "$covert" --headless --data "$data" --frames 6000 --input "$WORK/alt.txt" --record "$WORK/rec4.txt" \
    >/dev/null 2>&1 </dev/null
  written=$(grep -E "^[0-9]+ +write\([0-9]+<$WORK/rec4\.txt[^>]*>" "$WORK/strace" | awk '{ n += $NF } END { print n + 0 }')
  renames=$(grep -cE "rename.*rec4\.txt" "$WORK/strace")
  check "a recording of 6000 passes writes each byte once ($written bytes written, $(wc -c <"$WORK/rec4.txt") kept, $renames rename)" \
    eval '[ "$written" = "$(wc -c <"$WORK/rec4.txt")" ] && [ "$renames" = 1 ] && [ "$(grep -c " A$" "$WORK/rec4.txt")" = 3000 ]'
else
  echo "skipped: strace cannot trace here (the append-only check)"
fi

[ "$FAILS" = 0 ] && echo "automation_io: all passed"
[ "$FAILS" = 0 ]
