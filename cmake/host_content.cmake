# Cross builds (the handheld, the browser) cannot run programs they compile, so the
# content tools are built for this machine in a nested build under host/, which renders
# data/ from content/ into the cross build's own data/ folder (COVERT_DATA_DIR), and for
# the handheld also the package's icon (COVERT_HANDHELD_ICON).
include(ExternalProject)

set(COVERT_HOST_BINARY_DIR ${CMAKE_BINARY_DIR}/host)
set(COVERT_HANDHELD_ICON "")
if(COVERT_HANDHELD)
  set(COVERT_HANDHELD_ICON ${CMAKE_BINARY_DIR}/icon/covert.png)
endif()

# The host compilers: the machine's own, not the cross toolchain's.
find_program(COVERT_HOST_CC NAMES cc gcc clang NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(COVERT_HOST_CXX NAMES c++ g++ clang++ NO_CMAKE_FIND_ROOT_PATH REQUIRED)

ExternalProject_Add(covert_host_content
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${COVERT_HOST_BINARY_DIR}
  CMAKE_ARGS
    -DCOVERT_CONTENT_ONLY=ON
    -DCOVERT_DATA_OUTPUT=${COVERT_DATA_DIR}
    -DCOVERT_HANDHELD_ICON=${COVERT_HANDHELD_ICON}
    -DCOVERT_HANDHELD_MUSIC=${COVERT_HANDHELD}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_C_COMPILER=${COVERT_HOST_CC}
    -DCMAKE_CXX_COMPILER=${COVERT_HOST_CXX}
  # The host build knows its own dependencies; always ask it.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
