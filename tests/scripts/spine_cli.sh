#!/usr/bin/env bash
# The command line as a user and the tests meet it: exit statuses, error lines,
# trace determinism, recording and replaying, and the windowed device's clean exit.
# Usage: spine_cli.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
covert=$1
. "$(dirname "$0")/lib/checks.sh"
# Windowed runs write a settings file on first start: keep it in this test's folder,
# never in the user's own ~/.config.
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/share
mkdir -p "$HOME"
status_is() {   # expected status, command...
  local want=$1; shift
  "$@" >"$WORK/out" 2>"$WORK/err" </dev/null
  local got=$?
  [ "$got" = "$want" ] || { echo "  status $got, expected $want: $*"; cat "$WORK/err"; return 1; }
}
err_has() { grep -qF -- "$1" "$WORK/err" || { echo "  stderr lacks '$1':"; cat "$WORK/err"; return 1; }; }
out_has() { grep -qF -- "$1" "$WORK/out" || { echo "  stdout lacks '$1':"; cat "$WORK/out"; return 1; }; }

check "--help exits 0 and lists the options" \
  eval 'status_is 0 "$covert" --help && out_has "--screenshot N:FILE" && out_has "--trace-world"'
check "--version" eval 'status_is 0 "$covert" --version && out_has "covert "'

while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  check "bad options: $args" eval "status_is 2 \"\$covert\" --headless $args && err_has \"$message\""
done <<'CASES'
--bogus|unknown option '--bogus'
--frames|option '--frames' needs a value
--frames ten|option '--frames': not a number: 'ten'
--warp 7|option '--warp': level must be 0 to 6
--screenshot 5|option '--screenshot': expected N:FILE
--input /nonexistent/script.txt|option '--input': cannot read '/nonexistent/script.txt'
--trace-world|option '--trace-world' needs '--trace FILE'
--data /nonexistent|option '--data': not a directory
--frames 10 --screenshot 50:f.png|option '--screenshot': 50:f.png: pass 50 is never reached: --frames 10 runs passes 0 to 9
--screenshot 10:f.png --frames 10|pass 10 is never reached: --frames 10 runs passes 0 to 9
--frames 0 --screenshot 0:f.png|pass 0 is never reached: --frames 0 runs no pass
--screenshot 5:/nonexistent/f.png|option '--screenshot': 5:/nonexistent/f.png: cannot write '/nonexistent/f.png': no directory '/nonexistent'
--screenshot 5:/etc/passwd/f.png|cannot write '/etc/passwd/f.png': no directory '/etc/passwd'
--screenshot 5:/tmp|cannot write '/tmp': it is a directory
CASES

# A bad option is quoted short and with its control bytes written out, like a bad script line.
long=$(printf -- '--x\033[2J%0500d' 0)
check "a long unknown option with an escape sequence is quoted in 40 bytes" eval '
  status_is 2 "$covert" --headless "$long" && err_has "unknown option '"'"'--x\x1b[2J00000" && err_has "0000...'"'"'" &&
  [ "$(wc -c <"$WORK/err")" -lt 200 ] && ! grep -q "$(printf "\033")" "$WORK/err"'

check "a screenshot option error comes before the first pass: no trace, no picture" eval '
  status_is 2 "$covert" --headless --frames 10 --trace "$WORK/early.jsonl" --screenshot 3:"$WORK/early.png" --screenshot 10:"$WORK/late.png" &&
  [ ! -e "$WORK/early.jsonl" ] && [ ! -e "$WORK/early.png" ] && [ ! -e "$WORK/late.png" ]'
check "the last pass of --frames can be taken" eval '
  status_is 0 "$covert" --headless --frames 10 --screenshot 9:"$WORK/last.png" && [ -s "$WORK/last.png" ]'

printf '# ok\n3 A\n4-x B\n' > "$WORK/bad.txt"
check "a malformed script line names file and line" \
  eval 'status_is 2 "$covert" --headless --input "$WORK/bad.txt" && err_has "$WORK/bad.txt:3: bad pass or range"'

check "100 passes headless give 100 JSON lines numbered 0-99" eval '
  status_is 0 "$covert" --headless --frames 100 --trace "$WORK/a.jsonl" &&
  python3 -c "
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
assert [l[\"FrameCounter\"] for l in lines] == list(range(100)), \"numbering\"
assert all(len(l[\"canvas\"]) == 16 and len(l[\"ButtonCounters\"]) == 10 and len(l[\"agent\"]) == 16 for l in lines)
" "$WORK/a.jsonl"'
check "a second run is byte-identical" eval '
  status_is 0 "$covert" --headless --frames 100 --trace "$WORK/b.jsonl" && cmp -s "$WORK/a.jsonl" "$WORK/b.jsonl"'

printf '30 A\n40-45 RIGHT\n50 START\n60-62 VOLUP\n70 B+X\n' > "$WORK/script.txt"
check "a recording of a scripted run replays identically" eval '
  status_is 0 "$covert" --headless --frames 120 --input "$WORK/script.txt" --record "$WORK/rec.txt" --trace "$WORK/s1.jsonl" &&
  [ -f "$WORK/rec.txt" ] && [ -z "$(ls "$WORK" | grep "^rec\.txt.")" ] &&
  status_is 0 "$covert" --headless --frames 120 --input "$WORK/rec.txt" --trace "$WORK/s2.jsonl" &&
  cmp -s "$WORK/s1.jsonl" "$WORK/s2.jsonl" && grep -q "^60-62 VOLUP$" "$WORK/rec.txt"'

check "--screenshot writes a 320x240 PNG" eval '
  status_is 0 "$covert" --headless --frames 10 --screenshot 5:"$WORK/shot.png" &&
  python3 -c "
import struct, sys
d = open(sys.argv[1], \"rb\").read(24)
assert d[:8] == b\"\\x89PNG\\r\\n\\x1a\\n\" and struct.unpack(\">II\", d[16:24]) == (320, 240)
" "$WORK/shot.png"'

check "the windowed device ends with status 0 after --frames" \
  env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$covert" --frames 30
check "... also with music and speech playing (a level and its first message)" \
  env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$covert" --warp 1 --frames 40
check "the windowed runs wrote their settings file into the test's folder" \
  test -f "$XDG_CONFIG_HOME/covert/settings.ini"
# No sound card: "Unable to open audio!" alone on stdout and one line of ours on stderr,
# also through ALSA, whose library has lines of its own to say (an unknown device stands
# for a missing card on any machine).
while read -r drivers; do
  check "no audio device ($drivers): 'Unable to open audio!' on stdout, one line on stderr, plays on silently" eval '
    env SDL_VIDEODRIVER=dummy '"$drivers"' "$covert" --frames 5 >"$WORK/out" 2>"$WORK/err"; [ $? = 0 ] &&
    [ "$(cat "$WORK/out")" = "Unable to open audio!" ] && [ "$(wc -l <"$WORK/err")" = 1 ] && err_has "playing without sound" ||
    { echo "  stdout:"; cat "$WORK/out"; echo "  stderr:"; cat "$WORK/err"; false; }'
done <<'DRIVERS'
SDL_AUDIODRIVER=no-such-driver
SDL_AUDIODRIVER=alsa AUDIODEV=covert_no_such_device
DRIVERS
check "no display: one line that says how to run it, status 1, nothing drawn on the terminal" eval '
  status_is 1 env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy "$covert" --frames 5 &&
  [ "$(wc -l <"$WORK/err")" = 1 ] && err_has "(xvfb-run -s -noreset covert)" && err_has "--headless" && [ ! -s "$WORK/out" ]'
check "the windowed run paces at 40 ms a pass" eval '
  start=$(date +%s%N); SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$covert" --frames 25; end=$(date +%s%N);
  ms=$(( (end - start) / 1000000 )); [ "$ms" -ge 990 ] || { echo "  25 passes in $ms ms"; false; }'

[ "$FAILS" = 0 ]
