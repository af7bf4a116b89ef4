# Toolchain file for the handheld: ARM920T (ARMv4T), ARM Linux, SDL 1.2 + SDL_mixer 1.2.
#   ./setup.sh --handheld
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/handheld.cmake && cmake --build build-arm -j6
# By default it uses Debian's arm-linux-gnueabi cross compiler and the ARM libraries that
# setup.sh unpacks into /opt/covert-handheld/sysroot; the binary then runs headless under
# qemu-arm (see CMAKE_CROSSCOMPILING_EMULATOR below). For a binary that runs on the device's
# own firmware, point both at the device's SDK instead:
#   -DCOVERT_HANDHELD_SYSROOT=/path/to/sdk/sysroot -DCOVERT_HANDHELD_PREFIX=/path/to/sdk/bin/arm-linux-
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(COVERT_HANDHELD_PREFIX "arm-linux-gnueabi-" CACHE STRING "Cross compiler programs: this prefix plus gcc, g++")
set(COVERT_HANDHELD_SYSROOT "/opt/covert-handheld/sysroot" CACHE PATH "ARM C library, SDL, SDL_mixer and libpng")
# The compiler checks run in projects of their own: hand the two choices on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES COVERT_HANDHELD_PREFIX COVERT_HANDHELD_SYSROOT)

if(NOT EXISTS "${COVERT_HANDHELD_SYSROOT}/usr/include/SDL/SDL.h")
  message(FATAL_ERROR "No ARM SDL in ${COVERT_HANDHELD_SYSROOT}: run ./setup.sh --handheld, "
                      "or give -DCOVERT_HANDHELD_SYSROOT=<the device SDK's sysroot>")
endif()

set(CMAKE_C_COMPILER ${COVERT_HANDHELD_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${COVERT_HANDHELD_PREFIX}g++)
set(CMAKE_SYSROOT ${COVERT_HANDHELD_SYSROOT})
# The handheld's core: no Thumb (its ARM code is faster), no instructions past ARMv4T.
# -Wno-psabi: GCC notes that GCC 7.1 changed how some iterators are passed; every C++ object
# in the binary comes from this one compiler, so the note only buries real warnings.
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t -marm")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t -marm -Wno-psabi")

set(CMAKE_FIND_ROOT_PATH ${COVERT_HANDHELD_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${COVERT_HANDHELD_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR}
    "${COVERT_HANDHELD_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${COVERT_HANDHELD_SYSROOT}/usr/lib/pkgconfig:${COVERT_HANDHELD_SYSROOT}/usr/share/pkgconfig")

# ARM programs of this build run on this machine through user-mode emulation.
find_program(COVERT_QEMU_ARM qemu-arm)
if(COVERT_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${COVERT_QEMU_ARM} -L ${COVERT_HANDHELD_SYSROOT})
endif()

set(COVERT_HANDHELD ON CACHE BOOL "Build for the handheld" FORCE)
# Google Benchmark is a desktop tool here; the handheld's speed is measured by bench/armcost.sh.
set(COVERT_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
