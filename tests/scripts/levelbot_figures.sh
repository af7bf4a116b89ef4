#!/usr/bin/env bash
# covert-levelbot's figures on levels whose answers are known: a flat level with no enemy
# (one enemy-free stretch from the first unwatched pass to the win, and the one clip picked
# up still in hand), the same with a pair of enemies far ahead (what the level holds, and
# the stretch ending before the pair comes into view), and the real mission 1, whose
# caption letters can only lie over the agent where the caption's rows already do. The
# pacing line of a level played once gives the figures of its one --per-run line.
# Usage: levelbot_figures.sh COVERT_BINARY BUILT_DATA_DIR SOURCE_DIR
set -u
data=$(cd "$2" && pwd)
src=$3
tools=$(dirname "$data")/tools/levels
. "$(dirname "$0")/lib/checks.sh"
[ -x "$tools/covert-levelbot" ] || { echo "skipped: no $tools/covert-levelbot"; exit 0; }

mkdir -p "$WORK/build/data"
for f in "$data"/*; do ln -s "$f" "$WORK/build/data/"; done
cp "$src/content/levels/common.inc" "$WORK/"

# fixture NAME LINES...: level 0 as a flat sand floor with the agent at column 20, plus LINES.
fixture() {
  local name=$1
  shift
  { printf 'include common.inc\nlevel 0\nexpect messages 0\nground 0 2000 100 sand\nagent 20\nammo 300\n'
    printf '%s\n' "$@"; } >"$WORK/$name.txt"
  rm -f "$WORK/build/data/level0.dat"
  "$tools/covert-levelgen" "$WORK/$name.txt" "$WORK/build/data/level0.dat"
}

# bot LEVEL RUN: one run; its --per-run line (parentheses dropped) in RUN_LINE, the level's
# pacing line in PACING.
bot() {
  "$tools/covert-levelbot" --data "$WORK/build" --level "$1" --run "$2" --per-run --jobs 1 >"$WORK/bot.out" 2>"$WORK/bot.err" ||
    echo "  covert-levelbot --level $1 --run $2: status $?, $(head -c 300 "$WORK/bot.err")"
  RUN_LINE=$(sed -n 2p "$WORK/bot.out" | tr -d '()')
  PACING=$(tail -1 "$WORK/bot.out")
}
field() { echo "$RUN_LINE" | awk -v n="$1" '{ print $n }'; }  # 12 play, 13-16 captions, 22-23 first seen, 24-25 stretch, 26 rounds

# The pacing line's longest stretch "N (FROM-TO)" equals the run's own, and so does its median.
stretch_agrees() {
  local own="$(field 24) ($(field 25))"
  [ "$PACING" != "${PACING/"$own; $own"/}" ] && return 0
  echo "  run: $own; pacing: $PACING"
  return 1
}

fixture calm || fail "the calm fixture was refused"
for run in 0 2; do
  bot 0 $run
  watched=$((5 * run + 1))
  check "no enemy, run $run: the level holds none and none was seen" \
    eval '[[ "$PACING" =~ ^\ +0\ +0\ \(none\)\ +0\.00\ +-\ +none\  ]] || { echo "  $PACING"; false; }'
  check "no enemy, run $run: one stretch of every play pass but the $watched watched" \
    eval '[ "$(field 24)" = $(($(field 12) - watched)) ] || { echo "  $RUN_LINE"; false; }'
  check "no enemy, run $run: the pacing line's stretch is the run's" stretch_agrees
  check "no enemy, run $run: the clip picked up is in hand at the win" \
    eval '[ "$(field 26)" = 8 ] && [[ "$PACING" == *"  8.0 (8)  0 of 0" ]] || { echo "  $RUN_LINE / $PACING"; false; }'
done

fixture pair "enemy 1200" "enemy 1210" || fail "the pair fixture was refused"
bot 0 1
check "a pair at columns 1200-1210: two of type 4, 0.16 per 320 px, 2360 px ahead of the start" \
  eval '[[ "$PACING" =~ ^\ +0\ +2\ \(2\ of\ type\ 4\)\ +0\.16\ +2360\ px\  ]] || { echo "  $PACING"; false; }'
check "a pair ahead: first seen ahead of the agent, after the stretch from the start ended" \
  eval 'span=$(field 25) && [ "$(field 22)" -gt "$(field 23)" ] && [ "${span%-*}" = 40 ] &&
        [ "${span#*-}" -le "$(field 23)" ] || { echo "  $RUN_LINE"; false; }'
check "a pair ahead: the pacing line's stretch is the run's" stretch_agrees

bot 1 0
check "mission 1: a caption was over the agent's rows" eval '[ "$(field 13)" -gt 0 ] || { echo "  $RUN_LINE"; false; }'
check "mission 1: caption letters on the agent never outnumber its rows over the agent, in all and in a fight" \
  eval '[ "$(field 15)" -le "$(field 13)" ] && [ "$(field 16)" -le "$(field 14)" ] || { echo "  $RUN_LINE"; false; }'
check "mission 1: the pacing line's stretch is the run's" stretch_agrees

finish "level bot figure"
