#!/usr/bin/env bash
# The handheld build on this machine never opens physical memory nor starts the launcher:
# neither headless, nor started plain (no arguments, as the handheld's menu starts it),
# where only recognising the device holds it back. Every file opened and program started
# is observed with strace.
# Usage: guard.sh "EMULATOR ARGS" ARM_BIN DATA TMPDIR (DATA holds data/)
set -uo pipefail
emulator=$1 arm=$2 data=$3 tmp=$4
command -v strace > /dev/null || { echo "FAIL: strace is missing (./setup.sh --handheld)"; exit 1; }
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Anything that touches the handheld's memory or launcher, in an strace log.
check_log() {
  local what=$1 log=$2
  if grep -E '"/dev/mem"|/usr/gp2x' "$log"; then
    fail "$what: touched the handheld's memory or launcher (above)"
  fi
}

# 1. Headless, with a frame limit.
log=$tmp/guard-headless.strace
# shellcheck disable=SC2086
strace -f -qq -o "$log" -e trace=openat,open,execve,chdir $emulator "$arm" --headless --frames 30 --data "$data"
status=$?
[ "$status" -eq 0 ] || fail "headless run ended with status $status"
grep -q 'screens.dat' "$log" || fail "headless run: strace saw no data file opened, so it saw nothing"
check_log "headless run" "$log"

# 2. Plain: no arguments, in a folder holding data/, ended by SIGTERM (which the device
# turns into a quit request) once the assets are loaded. The handheld device opens its
# screen and sound card: in a private mount namespace whose /dev is a tmpfs holding plain
# files for them (and nothing else), so no host device is ever reached.
run=$tmp/guard-plain
rm -rf "$run" "$tmp/guard-dev" && mkdir -p "$run" "$tmp/guard-dev" && ln -s "$(cd "$data" && pwd)/data" "$run/data"
head -c 153600 /dev/zero > "$tmp/guard-dev/fb0"
: > "$tmp/guard-dev/dsp"
: > "$tmp/guard-dev/mixer"
ns=(unshare -m)
[ "$(id -u)" -eq 0 ] || ns=(unshare -rm)
log=$tmp/guard-plain.strace
rm -f "$log"
arm=$(cd "$(dirname "$arm")" && pwd)/$(basename "$arm")
# Every step execs the next, so the tracer keeps this subshell's process id.
# shellcheck disable=SC2086,SC2016
(cd "$run" && exec "${ns[@]}" bash -c 'mount --make-rprivate / && mount -t tmpfs fixtures /dev &&
    cp -a "$0"/. /dev/ && exec "$@"' "$tmp/guard-dev" \
    strace -f -qq -o "$log" -e trace=openat,open,execve,chdir $emulator "$arm") &
tracer=$!
for _ in $(seq 600); do
  grep -q 'sprites.dat' "$log" 2> /dev/null && break
  sleep 0.1
done
grep -q 'sprites.dat' "$log" || fail "plain run: the assets were never loaded"
program=$(pgrep -P "$tracer" | head -n 1)
[ -n "$program" ] && kill -TERM "$program"
wait "$tracer"
status=$?
[ "$status" -eq 0 ] || fail "plain run ended with status $status"
grep -q '/proc/cpuinfo' "$log" || fail "plain run: the device check never read /proc/cpuinfo"
check_log "plain run" "$log"

[ "$failures" -eq 0 ] && echo "guard: headless and plain runs left /dev/mem and the launcher alone"
exit "$failures"
