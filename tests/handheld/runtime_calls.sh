#!/usr/bin/env bash
# The handheld runtime's calls (runtime_calls.cpp, built for the handheld) under the
# emulator: every check it makes passes, its clock and process id agree with the host's,
# it ends by handing its process to another program, and the emulator's own log of the
# calls shows each one made through the 2.4 kernel's interface.
# Usage: runtime_calls.sh "EMULATOR ARGS" PROGRAM
set -u
emulator=$1 program=$2
. "$(dirname "$0")/../scripts/lib/checks.sh"

mkfifo "$WORK/fifo" && ln -s loop "$WORK/loop"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
# shellcheck disable=SC2086
out=$(cd "$WORK" && COVERT_RUNTIME_CHECK=seen timeout 60 $emulator -strace "$program" one "two words" 2> "$WORK/strace")
status=$?
echo "$out"
[ $status -eq 0 ] || fail "the program ended with status $status (124: still running after 60 s)"
grep -q '^FAIL' <<<"$out" && fail "the runtime's own checks (above)"
# Every check written but the last (execl's, reached only when the hand-over fails).
written=$(($(grep -c 'Check("' "$(dirname "$0")/runtime_calls.cpp") - 1))
[ "$(grep -c '^ok ' <<<"$out")" -eq "$written" ] && pass "all $written checks ran" || fail "not all $written checks ran"
tail -n 1 <<<"$out" | grep -qx 'exec ok' && pass "execl replaced the process" || fail "execl did not run /bin/sh"
seconds=$(awk '$1 == "time" {print $2}' <<<"$out")
[ -n "$seconds" ] && [ $((seconds - $(date +%s))) -le 2 ] && [ $(($(date +%s) - seconds)) -le 60 ] &&
  pass "time() is the host's clock" || fail "time() says $seconds, the host $(date +%s)"
pid=$(awk '$1 == "pid" {print $2}' <<<"$out")
grep -q "^$pid " "$WORK/strace" && pass "getpid is the process id" || fail "getpid said $pid"
# The emulator names each call it was given.
for call in open read write close lseek fstat stat pread64 ioctl access rename unlink fsync fdatasync \
    ftruncate fchmod umask mkdir \
    chdir readlink brk mmap munmap gettimeofday nanosleep getpid kill sigaction execve; do
  grep -qE "^[0-9]+ $call\(" "$WORK/strace" && pass "$call" || fail "no $call call in the emulator's log"
done
finish "runtime call"
