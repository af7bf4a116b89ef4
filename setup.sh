#!/bin/sh
# Installs what building, running and testing covert needs on Debian 12.
#   ./setup.sh              the desktop game, its tools and tests
#   ./setup.sh --handheld   also the handheld's cross build: the ARM compiler, qemu-arm,
#                           and the ARM (armel) SDL 1.2, SDL_mixer 1.2 and libpng in a
#                           sysroot folder (see handheld_sysroot below)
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
  clang libclang-rt-14-dev libsdl2-2.0-0
  debhelper dpkg-dev lintian appstream"
[ -n "$HANDHELD" ] && PACKAGES="$PACKAGES g++-arm-linux-gnueabi qemu-user"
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

# The ARM libraries go into a folder of their own rather than through multiarch: the
# armel libsdl1.2-dev cannot be installed beside the desktop's (the package is not
# multi-arch), and multiarch refuses outright when the machine's packages are at another
# point release than the armel lists. A separate apt configuration downloads the armel
# packages and unpacks them; the machine's own packages stay untouched.
handheld_sysroot() {
  root=${COVERT_HANDHELD_SYSROOT:-/opt/covert-handheld/sysroot}
  [ -f "$root/.complete" ] && return 0
  echo "Making the ARM sysroot in $root"
  work=$root.apt
  $SUDO mkdir -p "$root" "$work/lists/partial" "$work/cache/archives/partial" "$work/debs"
  A="-o APT::Architectures::=armel -o APT::Architecture=armel -o Dir::State::Status=/dev/null
     -o Dir::State::Lists=$work/lists -o Dir::Cache=$work/cache -o Dir::Etc::Preferences=/dev/null
     -o APT::Sandbox::User=root"
  $SUDO apt-get $A update -qq
  # The libraries with what they need at run time as apt resolves it (one choice per
  # alternative), the C library's development files, and the headers and link files of
  # the three libraries the game uses: about 110 packages, 35 MB.
  runtime=$(apt-get $A -s install --no-install-recommends \
    libsdl1.2debian libsdl-mixer1.2 libpng16-16 libc6-dev | awk '/^Inst/ {print $2}')
  (cd "$work/debs" && $SUDO apt-get $A download -qq $runtime \
    libsdl1.2-dev libsdl-mixer1.2-dev libpng-dev zlib1g-dev)
  for deb in "$work"/debs/*.deb; do
    $SUDO dpkg-deb -x "$deb" "$root"
  done
  # Absolute links (ld-linux.so.3 -> /lib/...) must stay inside the sysroot.
  find "$root" -type l | while read -r link; do
    target=$(readlink "$link")
    case "$target" in /*) $SUDO ln -sfn "$root$target" "$link" ;; esac
  done
  # Documentation, translations and data files are of no use to a build or a replay.
  $SUDO find "$root/usr/share" -mindepth 1 -maxdepth 1 ! -name pkgconfig -exec rm -rf {} +
  $SUDO rm -rf "$work/debs" "$work/cache"
  $SUDO touch "$root/.complete"
}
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
[ -n "$HANDHELD" ] && handheld_sysroot
exit 0
