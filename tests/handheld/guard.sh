#!/usr/bin/env bash
# The handheld's two handheld-only steps (the SDRAM timings through /dev/mem at start-up,
# the launcher at exit) happen on the handheld alone, started as its menu starts the game,
# and there they do happen. Each run takes place in a private mount namespace: a tmpfs of
# fixture files over /dev (the host's devices cannot be reached, even by a missing
# fixture), a CPU description bind-mounted over /proc/cpuinfo, and an overlay on /usr
# that holds the launcher when the run has one. strace sees every file the program names.
#   - with any argument, on a faked handheld: nothing;
#   - plain (no argument) under a CPU that is not the ARM920T, launcher present: nothing;
#   - plain on an ARM920T without the launcher: nothing;
#   - plain on a faked handheld: /dev/mem is opened, mapped and the registers written as
#     the handheld wants them, and at the end (SIGTERM) the launcher replaces the program.
# The plain runs are ended by SIGTERM, which the program catches as everywhere: the run
# ends after its pass, status 128 + 15, except where the launcher takes its place.
# Usage: guard.sh "EMULATOR ARGS" ARM_BIN DATA TMPDIR (DATA holds data/)
set -uo pipefail
emulator=$1 arm=$2 data=$3 tmp=$4
for tool in strace unshare mount python3; do
  command -v "$tool" > /dev/null || { echo "FAIL: $tool is missing (./setup.sh --handheld)"; exit 1; }
done
arm=$(cd "$(dirname "$arm")" && pwd)/$(basename "$arm")
data=$(cd "$data" && pwd)
tmp=$(mkdir -p "$tmp" && cd "$tmp" && pwd)/guard
# As root a mount namespace; otherwise inside a user namespace of one's own as well.
namespace=(unshare --mount --propagation private)
[ "$(id -u)" -eq 0 ] || namespace+=(--map-root-user)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The memory controller's two timing registers in a sparse file as big as the mapping needs.
make_memory() {   # FILE
  python3 - "$1" <<'PY'
import struct, sys
with open(sys.argv[1], 'wb') as f:
    f.truncate(0xC0000000 + 0x10000)
    f.seek(0xC0000000 + 0x3802)
    f.write(struct.pack('<HH', 0xFFFF, 0xABCD))
PY
}

# One run in its own namespace. CPU is "arm920t" or "other"; LAUNCHER "yes" or "no";
# then the program's arguments. The strace log goes to $tmp/NAME.strace, and the
# launcher, when it runs, writes $tmp/NAME.launched.
run() {   # NAME CPU LAUNCHER [ARGS...]
  local name=$1 cpu=$2 launcher=$3; shift 3
  local root=$tmp/$name
  rm -rf "$root" && mkdir -p "$root"/{dev,usr/upper/gp2x,usr/work,run}
  ln -s "$data/data" "$root/run/data"
  make_memory "$root/dev/mem"
  # The handheld's screen, sound and mixer as plain files: ioctls on them fail with ENOTTY.
  head -c $((320 * 240 * 2)) /dev/zero > "$root/dev/fb0"
  : > "$root/dev/dsp"
  : > "$root/dev/mixer"
  if [ "$cpu" = arm920t ]; then
    printf 'Processor\t: ARM920Tid(wb) rev 0 (v4l)\nBogoMIPS\t: 99.73\nHardware\t: MMSP2\n' > "$root/cpuinfo"
  else
    printf 'processor\t: 0\nmodel name\t: ARMv7 Processor rev 4 (v7l)\nHardware\t: BCM2835\n' > "$root/cpuinfo"
  fi
  if [ "$launcher" = yes ]; then
    printf '#!/bin/sh\npwd > "%s"\n' "$tmp/$name.launched" > "$root/usr/upper/gp2x/gp2xmenu"
    chmod +x "$root/usr/upper/gp2x/gp2xmenu"
  fi
  rm -f "$tmp/$name.launched" "$tmp/$name.strace"
  # shellcheck disable=SC2016
  "${namespace[@]}" bash -c '
    set -e
    root=$1 emulator=$2 arm=$3 log=$4 launcher=$5; shift 5
    # Harmless host devices first (bash and the emulator want them), then the fixtures.
    mkdir -p "$root/hostdev"
    for d in null zero urandom; do : > "$root/hostdev/$d"; mount --bind "/dev/$d" "$root/hostdev/$d"; done
    mount -t tmpfs -o size=4g fixtures /dev
    for d in null zero urandom; do : > "/dev/$d"; mount --bind "$root/hostdev/$d" "/dev/$d"; done
    cp --sparse=always "$root/dev/mem" /dev/mem
    cp "$root/dev/fb0" "$root/dev/dsp" "$root/dev/mixer" /dev/
    ln -s /proc/self/fd /dev/fd
    mount --bind "$root/cpuinfo" /proc/cpuinfo
    # qemu-arm looks for every path under its default prefix first: keep that empty too.
    [ ! -d /etc/qemu-binfmt ] || mount -t tmpfs empty /etc/qemu-binfmt
    if [ "$launcher" = yes ]; then
      mount -t tmpfs layers "$root/usr/work"
      mkdir -p "$root/usr/work/upper" "$root/usr/work/work"
      cp -a "$root/usr/upper/." "$root/usr/work/upper/"
      mount -t overlay usr -o "lowerdir=/usr,upperdir=$root/usr/work/upper,workdir=$root/usr/work/work" /usr
    fi
    cd "$root/run"
    # shellcheck disable=SC2086
    strace -f -q -o "$log" -e trace=%file,chdir,mmap,mmap2 $emulator "$arm" "$@" > "$root/out" 2>&1 &
    tracer=$!
    if [ $# -eq 0 ]; then
      # Plain runs go on until told to stop: SIGTERM once the assets are loaded.
      for _ in $(seq 600); do
        [ -e "$log" ] && grep -q sprites.dat "$log" && break
        sleep 0.1
      done
      sleep 0.5
      # The emulator is the only child of strace.
      program=$(pgrep -P "$tracer" | head -n 1)
      [ -z "$program" ] || kill -TERM "$program"
    fi
    status=0
    wait "$tracer" || status=$?
    echo "$status" > "$root/status"
    python3 -c "import struct; f=open(\"/dev/mem\",\"rb\"); f.seek(0xC0003802); print(\"0x%04x 0x%04x\" % struct.unpack(\"<HH\", f.read(4)))" > "$root/registers"
  ' _ "$root" "$emulator" "$arm" "$tmp/$name.strace" "$launcher" "$@"
}

# Anything the handheld-only steps touch, in an strace log.
touched() {   # LOG
  grep -E '"/dev/mem"|chdir\("/usr/gp2x"|execve\("/usr/gp2x' "$1"
}
# STATUS is what the run must end with: 0 after its frames, 143 when SIGTERM ended it.
# That 143 must be the program's own exit after its pass (strace: "exited with"), not
# the default action killing the emulator, which the shell reports as 143 as well.
expect_nothing() {   # NAME WHAT STATUS
  local name=$1 what=$2 status=$3
  [ "$(cat "$tmp/$name/status" 2> /dev/null)" = "$status" ] || fail "$what: ended with status $(cat "$tmp/$name/status" 2> /dev/null), not $status ($(tail -n 3 "$tmp/$name/out" 2> /dev/null))"
  grep -q "+++ exited with $status +++" "$tmp/$name.strace" || fail "$what: the program did not exit by itself with status $status"
  grep -q 'screens.dat' "$tmp/$name.strace" || fail "$what: strace saw no data file opened, so it saw nothing"
  if touched "$tmp/$name.strace"; then
    fail "$what: touched the handheld's memory or launcher (above)"
  fi
  [ "$(cat "$tmp/$name/registers")" = "0xffff 0xabcd" ] || fail "$what: the register fixture changed"
  [ ! -e "$tmp/$name.launched" ] || fail "$what: the launcher ran"
}

run with-arguments arm920t yes --headless --frames 30
expect_nothing with-arguments "with arguments on a faked handheld" 0
grep -q '/proc/cpuinfo' "$tmp/with-arguments.strace" && fail "with arguments: the device check ran at all"

run other-cpu other yes
expect_nothing other-cpu "plain, under another CPU" 143
grep -q '/proc/cpuinfo' "$tmp/other-cpu.strace" || fail "plain, under another CPU: the device check never read /proc/cpuinfo"

run no-launcher arm920t no
expect_nothing no-launcher "plain, on an ARM920T without the launcher" 143
grep -q '/usr/gp2x/gp2xmenu' "$tmp/no-launcher.strace" || fail "plain, without the launcher: the device check never looked for it"

run handheld arm920t yes
log=$tmp/handheld.strace
[ "$(cat "$tmp/handheld/status")" = 0 ] || fail "faked handheld: ended with status $(cat "$tmp/handheld/status") ($(tail -n 3 "$tmp/handheld/out"))"
grep -qE 'open(at)?\(.*"/dev/mem", O_RDWR' "$log" || fail "faked handheld: /dev/mem was not opened for reading and writing"
grep -qE 'mmap2?\(.*0xc0000000\)' "$log" || fail "faked handheld: the register page was not mapped"
# (0xABCD AND 0xF000) OR 0x0530, and 0x0011.
[ "$(cat "$tmp/handheld/registers")" = "0x0011 0xa530" ] ||
  fail "faked handheld: registers 0x3802 0x3804 are $(cat "$tmp/handheld/registers"), not 0x0011 0xa530"
grep -q 'chdir("/usr/gp2x")' "$log" || fail "faked handheld: no change to the launcher's folder at exit"
grep -q 'execve("/usr/gp2x/gp2xmenu", \["/usr/gp2x/gp2xmenu"\]' "$log" || fail "faked handheld: the launcher was not started as itself"
[ "$(cat "$tmp/handheld.launched" 2> /dev/null)" = /usr/gp2x ] || fail "faked handheld: the launcher did not run in /usr/gp2x"

[ "$failures" -eq 0 ] && echo "guard: off the handheld or with arguments /dev/mem and the launcher stay alone; on a faked handheld both are used"
exit "$failures"
