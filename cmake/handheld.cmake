# Toolchain file for the handheld: ARM920T (ARMv4T, no FPU), Linux 2.4 with the old ARM
# system-call ABI.
#   ./setup.sh --handheld
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/handheld.cmake && cmake --build build-arm -j4
# Debian's arm-none-eabi GCC with newlib and its libstdc++: one static, non-PIE binary whose
# every library is built for ARMv4T in ARM mode with soft float (GCC's default multilib).
# The project's runtime (runtime/) makes it a Linux program: the process entry and
# newlib's system hooks as 2.4 system calls.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

find_program(COVERT_ARM_GXX arm-none-eabi-g++)
if(NOT COVERT_ARM_GXX OR NOT EXISTS /usr/lib/arm-none-eabi/include/c++ OR NOT EXISTS /usr/lib/arm-none-eabi/lib/libc.a)
  message(FATAL_ERROR "No arm-none-eabi GCC with newlib and libstdc++: run ./setup.sh --handheld")
endif()
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_CXX_COMPILER arm-none-eabi-g++)
# The compiler checks link no runtime yet.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

get_filename_component(covert_source_dir ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
# The handheld's core: no Thumb, no instructions past ARMv4T, soft float.
# _GNU_SOURCE: under -std=c++17 newlib hides its POSIX declarations.
# -Wno-psabi: GCC notes that GCC 7.1 changed how some iterators are passed; every C++ object
# in the binary comes from this one compiler, so the note only buries real warnings.
# -Wno-format: this target's int32_t is long, so every %d of an int32_t would be reported;
# both are 32 bits here, and the desktop build (int32_t is int) checks the formats.
set(covert_arm_flags "-mcpu=arm920t -marm -mfloat-abi=soft -D_GNU_SOURCE")
set(CMAKE_C_FLAGS_INIT "${covert_arm_flags}")
set(CMAKE_CXX_FLAGS_INIT "${covert_arm_flags} -Wno-psabi -Wno-format")
set(CMAKE_ASM_FLAGS_INIT "${covert_arm_flags}")
# -z noexecstack: GCC's crtn.o carries no stack note, which ld would take as a wish for an
# executable stack.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -no-pie -specs=${covert_source_dir}/runtime/link-files.gcc -Wl,-z,noexecstack")

set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ARM programs of this build run on this machine through user-mode emulation, on an
# ARMv4T core (the ARM920T's instruction set: qemu's default core would accept
# instructions the handheld lacks) and reporting the handheld's kernel release.
find_program(COVERT_QEMU_ARM qemu-arm)
if(COVERT_QEMU_ARM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${COVERT_QEMU_ARM} -cpu ti925t -r 2.4.25)
endif()

set(COVERT_HANDHELD ON CACHE BOOL "Build for the handheld" FORCE)
set(COVERT_HANDHELD_RUNTIME ON CACHE BOOL "newlib with the project's Linux 2.4 runtime, no SDL, no libpng" FORCE)
# Google Benchmark is a desktop tool here; the handheld's speed is measured by bench/armcost.sh.
set(COVERT_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
