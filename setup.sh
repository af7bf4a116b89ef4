#!/bin/sh
# Installs what building, running and testing covert needs on Debian 12.
#   ./setup.sh              the desktop game, its tools and tests
#   ./setup.sh --handheld   also the handheld's cross build: Debian's arm-none-eabi GCC
#                           with newlib and its libstdc++ (ARMv4T, soft float) and qemu-arm
#                           for its tests (they also use strace, in the desktop's list)
#   ./setup.sh --web        also the browser build and its test: emscripten, node-acorn
#                           (the parser emcc's optimiser runs on) and chromium
set -e
HANDHELD=""
WEB=""
for arg in "$@"; do
  case "$arg" in
    --handheld) HANDHELD=1 ;;
    --web) WEB=1 ;;
    *) echo "usage: $0 [--handheld] [--web]" >&2; exit 2 ;;
  esac
done
PACKAGES="build-essential cmake pkg-config
  libsdl1.2-dev libsdl-mixer1.2-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng sox libvorbis-dev
  xvfb xdotool x11-utils imagemagick desktop-file-utils python3 strace
  clang libclang-rt-14-dev clang-format libsdl2-2.0-0
  debhelper dpkg-dev lintian appstream"
[ -n "$HANDHELD" ] && PACKAGES="$PACKAGES gcc-arm-none-eabi libnewlib-arm-none-eabi
  libstdc++-arm-none-eabi-newlib qemu-user"
[ -n "$WEB" ] && PACKAGES="$PACKAGES emscripten node-acorn chromium"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# Another apt or dpkg run (an update, unattended upgrades) may hold the lock: wait up to
# ten minutes for it instead of failing at once.
LOCK_WAIT="-o DPkg::Lock::Timeout=600"
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  $SUDO apt-get $LOCK_WAIT update -qq
  # sudo clears the environment, so the front-end choice goes in through env.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get $LOCK_WAIT install -y -qq $missing
fi

# SDL 1.2's compatibility library over SDL 2 (what most current distributions ship as
# SDL 1.2) goes into a folder of its own, beside the classic library the build links:
# a test loads it through LD_LIBRARY_PATH. Installing the package would replace the
# classic one for the whole machine.
sdl12_compat() {
  root=${COVERT_SDL12_COMPAT:-/opt/covert-sdl12-compat}
  [ -f "$root/.complete" ] && return 0
  echo "Unpacking libsdl1.2-compat into $root"
  $SUDO mkdir -p "$root/deb"
  (cd "$root/deb" && $SUDO apt-get $LOCK_WAIT download -qq libsdl1.2-compat 2>/dev/null ||
    { $SUDO apt-get $LOCK_WAIT update -qq && $SUDO apt-get $LOCK_WAIT download -qq libsdl1.2-compat; })
  $SUDO dpkg-deb -x "$root"/deb/libsdl1.2-compat_*.deb "$root"
  $SUDO rm -rf "$root/deb"
  $SUDO touch "$root/.complete"
}
sdl12_compat
exit 0
