#!/bin/sh
# Installs what building, running and testing covert needs on Debian 12; with --web also
# what the browser build needs.
set -e
PACKAGES="build-essential cmake pkg-config
  libsdl1.2-dev libsdl-mixer1.2-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng sox libvorbis-dev
  xvfb xdotool x11-utils imagemagick desktop-file-utils python3
  clang libclang-rt-14-dev"
for arg in "$@"; do
  case $arg in
    # The browser build and its test: Emscripten, the acorn parser its optimiser runs
    # on, chromium.
    --web) PACKAGES="$PACKAGES emscripten node-acorn chromium" ;;
    *) echo "setup.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
# Another apt or dpkg run (an update, unattended upgrades) may hold the lock: wait up to
# ten minutes for it instead of failing at once.
LOCK_WAIT="-o DPkg::Lock::Timeout=600"
$SUDO apt-get $LOCK_WAIT update -qq
# sudo clears the environment, so the front-end choice goes in through env.
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get $LOCK_WAIT install -y -qq $missing
