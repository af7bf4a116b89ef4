#!/usr/bin/env bash
# The content tools refuse bad input with a message and a status, quickly: no tool reads
# past its buffers, synthesises what its limits would refuse, hangs on a FIFO or
# /dev/zero, or takes a malformed number. Small fixtures, one line each.
# Usage: tools_refuse.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
tools=$(dirname "$1")/tools
data=$2
src=$3
. "$(dirname "$0")/lib/checks.sh"

# refuses STATUS MESSAGE COMMAND...: the command ends within 20 s with STATUS and says MESSAGE.
refuses() {
  local want=$1 message=$2
  shift 2
  timeout 20 "$@" >"$WORK/out" 2>"$WORK/err" </dev/null
  local status=$?
  [ "$status" = "$want" ] && grep -qF -- "$message" "$WORK/err" && return 0
  echo "  status $status (wanted $want), stderr: $(head -c 300 "$WORK/err")"
  return 1
}
mkfifo "$WORK/fifo"

# --- covert-artview: whole pictures and whole rows of cells only ---
view=$tools/art/covert-artview
head -c 5000 "$data/sprites.dat" >"$WORK/sprites.dat"
head -c 20000 "$data/screens.dat" >"$WORK/screens.dat"
check "artview: a sprite file of 5000 bytes" refuses 1 \
  "sprites.dat: 5000 bytes, not a whole number of rows of eight sprite cells (2048 bytes each)" "$view" "$WORK/sprites.dat" "$WORK/s.png"
check "artview: a picture file of 20000 bytes" refuses 1 \
  "screens.dat: 20000 bytes, not a whole number of pictures (19200 bytes each)" "$view" "$WORK/screens.dat" "$WORK/p.png"
check "artview: a FIFO" refuses 1 "fifo: not a regular file" "$view" --sprites "$WORK/fifo" "$WORK/f.png"
check "artview: --cells past the sheet" refuses 2 "option '--cells' takes A-B" "$view" --cells 99999999999-1 "$data/sprites.dat" "$WORK/c.png"
[ -e "$WORK/s.png" ] || [ -e "$WORK/p.png" ] && fail "artview wrote a sheet of a refused file"

# --- covert_sound: limits before synthesis, numbers that are numbers ---
sound=$tools/sound/covert_sound
effect() { printf 'layer\nwave sine\nfreq 440\nattack %s\nhold 0.01\ndecay 0.05\n' "$1" >"$WORK/e.sfx"; }
for attack in 1e9 65536; do
  effect "$attack"
  check "covert_sound: attack $attack is over the limit, found before rendering" \
    refuses 1 "e.sfx: lasts" "$sound" effect "$WORK/e.sfx" "$WORK/e.wav" 0.5
done
for value in nan inf -nan; do
  effect "$value"
  check "covert_sound: attack $value" refuses 1 "e.sfx:4: '$value' is not a number" "$sound" effect "$WORK/e.sfx" "$WORK/e.wav" 0.5
done
effect 0.01
check "covert_sound: MAX_SECONDS nan" refuses 2 "MAX_SECONDS must be a number above 0, not 'nan'" \
  "$sound" effect "$WORK/e.sfx" "$WORK/e.wav" nan
check "covert_sound: a FIFO as the source" refuses 1 "fifo: cannot read: not a regular file" \
  "$sound" effect "$WORK/fifo" "$WORK/e.wav" 0.5
[ -e "$WORK/e.wav" ] && fail "covert_sound wrote a sound for a refused source"
check "covert_sound: a good effect still renders" eval '"$sound" effect "$WORK/e.sfx" "$WORK/e.wav" 0.5 &&
  "$sound" check-wav "$WORK/e.wav" 0.5'

# --- covert-levelgen: every number within the map's reach, FILE:LINE: message ---
gen=$tools/levels/covert-levelgen
while IFS='|' read -r line message; do
  printf 'level 1\nmaterial m 11\n1\nend\nart a\n11\nend\n%s\n' "$line" >"$WORK/l.txt"
  check "levelgen: $line" refuses 1 "$WORK/l.txt:8: level 1: $message" "$gen" "$WORK/l.txt" --check
done <<CASES
stamp far 2147483647 28 a|'2147483647' is outside -8000 to 8000
stamp fg 10 99999999999999999999 a 11|'99999999999999999999' is outside -8000 to 8000
rect fg -5 -5 99999999 99999999 m|'99999999' is outside -8000 to 8000
repeat 99999999 1 rect fg 0 0 1 1 m|'99999999' is outside 0 to 2000
repeat 2000 8000 rect fg 0 0 1 1 m|'16000' is outside -8000 to 8000
skyline far 0 200 100 20 48 0 0 2 21 m|building widths must be at least 1, the least first
include /dev/zero|cannot include '/dev/zero': not a regular file
include $WORK/fifo|cannot include '$WORK/fifo': not a regular file
CASES
check "levelgen: a FIFO as the source" refuses 1 "cannot open $WORK/fifo: not a regular file" "$gen" "$WORK/fifo" --check
# The largest rectangle the bounds allow is only the part inside the map: quick.
printf 'level 1\nmaterial m 11\n1\nend\nrect fg -8000 -8000 8000 8000 m\nrect far -8000 -8000 8000 8000 m\n' >"$WORK/big.txt"
check "levelgen: an 8000 x 8000 rectangle ends at once" refuses 1 "needs exactly one agent start" "$gen" "$WORK/big.txt" --check

# --- covert-levelview: --scale and the other numbers checked ---
lv=$tools/levels/covert-levelview
for scale in 1000 2147483647 -1 0 abc 2x; do
  check "levelview --scale $scale" refuses 2 "option '--scale' takes a whole number from 1 to 8, not '$scale'" \
    "$lv" "$data/level1.dat" "$WORK/v.png" --scale "$scale"
done
check "levelview --from 99999999999" refuses 2 "option '--from' takes a whole number" "$lv" "$data/level1.dat" "$WORK/v.png" --from 99999999999
check "levelview --layer sky" refuses 2 "option '--layer' takes near or far, not 'sky'" "$lv" "$data/level1.dat" "$WORK/v.png" --layer sky
[ -e "$WORK/v.png" ] && fail "levelview wrote a picture for refused options"
check "levelview --scale 8 still draws" eval '"$lv" "$data/level1.dat" "$WORK/v.png" --scale 8 --from 0 --to 40 && [ -s "$WORK/v.png" ]'

# --- covert-levelbot: options checked before any run, as the game checks its own ---
bot=$tools/levels/covert-levelbot
root=$(dirname "$data")
while IFS='|' read -r args message; do
  check "levelbot $args" eval 'refuses 2 "$message" "$bot" --data "$root" $args && [ ! -s "$WORK/out" ]'
done <<CASES
--level 99|option '--level' takes a whole number from 0 to 6, not '99'
--run 99999999999|option '--run' takes a whole number from 0 to 999, not '99999999999'
--run -1|option '--run' takes a whole number from 0 to 999, not '-1'
--runs 0|option '--runs' takes a whole number from 1 to 1000, not '0'
--jobs many|option '--jobs' takes a whole number from 1 to 64, not 'many'
--trace-passes abc|option '--trace-passes' takes A-B, passes 0 to 12000 with A <= B, not 'abc'
--trace-passes 50-10|option '--trace-passes' takes A-B
--script-out /nonexistent|option '--script-out': cannot write into '/nonexistent': No such file or directory
--shots $data/level1.dat|option '--shots': cannot write into '$data/level1.dat': not a directory
CASES

finish "tool input"
