#!/bin/bash
# setup.sh as it meets apt on a shared machine: it waits for another apt's lock instead
# of failing, installs only what is missing, and installs nothing when all is there.
# apt-get, sudo, id and dpkg-query are stand-ins that record how they were called.
# Usage: setup_apt.sh <covert-binary> <built-data-dir> <source-dir>
set -u
SRC=$3
. "$(dirname "$0")/lib/checks.sh"

mkdir "$WORK/bin"
# $INSTALLED: the packages the stand-in dpkg-query reports as installed ("all" for every one).
cat >"$WORK/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do :; done
case " $INSTALLED " in *" all "* | *" $p "*) printf 'install ok installed' ;; esac
STUB
cat >"$WORK/bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
cat >"$WORK/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$LOG"
# A real sudo resets the environment.
exec env -i PATH="$PATH" LOG="$LOG" "$@"
STUB
cat >"$WORK/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset} $*" >>"$LOG"
STUB
chmod +x "$WORK/bin/"*

run_setup() {   # INSTALLED value; leaves the calls in $WORK/log
    : >"$WORK/log"
    env PATH="$WORK/bin:$PATH" LOG="$WORK/log" INSTALLED="$1" sh "$SRC/setup.sh" >"$WORK/out" 2>&1
}

if run_setup "cmake sox"; then
    pass "setup.sh runs with packages missing"
else
    fail "setup.sh failed: $(cat "$WORK/out")"
fi
apt_calls=$(grep -c '^apt-get ' "$WORK/log")
[ "$apt_calls" = 2 ] && pass "apt-get called twice (update, install)" || fail "apt-get called $apt_calls times: $(cat "$WORK/log")"
while read -r line; do
    case "$line" in
    *" -o DPkg::Lock::Timeout=600 "*) ;;
    *) fail "no lock wait in: $line" ;;
    esac
done < <(grep '^apt-get ' "$WORK/log")
grep -q '^apt-get .* update' "$WORK/log" && pass "the package lists are updated" || fail "no apt-get update"
install=$(grep '^apt-get .* install ' "$WORK/log")
case "$install" in
*"DEBIAN_FRONTEND=noninteractive"*) pass "install runs without questions, through sudo too" ;;
*) fail "install without DEBIAN_FRONTEND=noninteractive: $install" ;;
esac
for p in libsdl1.2-dev espeak-ng xvfb; do
    grep -q -- " $p\b" <<<"$install" || fail "missing package $p not installed"
done
for p in cmake sox; do
    grep -qw -- "$p" <<<"$install" && fail "installed package $p installed again"
done
grep -q '^sudo ' "$WORK/log" && pass "apt-get runs through sudo when not root" || fail "no sudo"

if run_setup all && [ ! -s "$WORK/log" ]; then
    pass "nothing is installed when everything is there"
else
    fail "with everything installed: $(cat "$WORK/log" "$WORK/out")"
fi

finish "setup"
