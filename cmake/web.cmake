# The browser build (emcmake cmake): the same program compiled by Emscripten, with its
# SDL 1.2 / SDL_mixer emulation behind the web device (device/sdl_web.cpp), our own page
# (web/) and data/ as a preloaded package. Makes, in the build folder:
#   covert.html, covert.css, covert-page.js   the page
#   covert.js, covert.wasm                    the program
#   covert-data.js, covert.data               data/ for the page's file system
# The data comes from the host build of the content tools (cmake/host_content.cmake).

# emcc runs its JavaScript optimiser under Node.js, which needs the acorn parser. Debian's
# node-acorn sits in Debian's module folder, which a Node.js from elsewhere does not search.
find_path(COVERT_NODE_MODULES NAMES acorn/package.json
  PATHS /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules NO_CMAKE_FIND_ROOT_PATH
  DOC "The Node.js module folder that holds acorn (Debian: node-acorn)")
if(NOT COVERT_NODE_MODULES)
  message(FATAL_ERROR "emcc needs the acorn module for Node.js: install Debian's node-acorn")
endif()
set(COVERT_EMCC_ENV ${CMAKE_COMMAND} -E env NODE_PATH=${COVERT_NODE_MODULES})

# The floors' library as in the desktop build, but with no libpng for the browser: its
# screenshots go through png_stored.
set(COVERT_WEB_SOURCES ${COVERT_CORE_SOURCES})
list(FILTER COVERT_WEB_SOURCES EXCLUDE REGEX "/device/screenshot\\.cpp$")
add_library(covert_core STATIC ${COVERT_WEB_SOURCES})
target_include_directories(covert_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(covert_core PUBLIC
  COVERT_VERSION="${PROJECT_VERSION}"
  COVERT_DATA_FROM_BIN="${COVERT_DATA_FROM_BIN}"
  COVERT_NO_LIBPNG=1)

# Emscripten's JavaScript helpers the device's own JavaScript calls (in a file: a '$' does
# not pass through CMake's link line).
file(WRITE ${CMAKE_BINARY_DIR}/web-library-functions.txt "['$callUserCallback']")

add_executable(covert ${CMAKE_SOURCE_DIR}/program/main.cpp ${CMAKE_SOURCE_DIR}/device/sdl_web.cpp
  ${CMAKE_SOURCE_DIR}/device/sdl_audio.cpp)
target_link_libraries(covert PRIVATE covert_core)
set_target_properties(covert PROPERTIES SUFFIX ".js" RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${COVERT_NODE_MODULES}")
target_link_options(covert PRIVATE
  # The device's waits yield to the browser: the program's own loop and 40 ms pacing run
  # as written.
  # No debug information in what the browser downloads.
  -g0
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=16384
  "-sASYNCIFY_IMPORTS=['WebDelay']"
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-library-functions.txt
  # atexit handlers (the trace's last flush, the device's shutdown) run when main returns.
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  # The page calls main with the options it read from its query string.
  -sINVOKE_RUN=0
  -sENVIRONMENT=web
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','ENV','ccall','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_covert_default_settings','_covert_bind_keys']")

add_custom_target(covert_data ALL)
include(cmake/host_content.cmake)
add_dependencies(covert_data covert_host_content)

# data/ as one package the page loads before the program starts. The host build renders
# data/ on every build, so the package is made again each time (a second or so).
find_file(COVERT_EMSCRIPTEN_PACKAGER file_packager.py
  PATHS ${EMSCRIPTEN_ROOT_PATH}/tools /usr/share/emscripten/tools NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_target(covert_web_data ALL
  COMMAND ${COVERT_EMCC_ENV} ${Python3_EXECUTABLE} ${COVERT_EMSCRIPTEN_PACKAGER}
    ${CMAKE_BINARY_DIR}/covert.data --preload ${COVERT_DATA_DIR}@/data
    --js-output=${CMAKE_BINARY_DIR}/covert-data.js --no-node
  COMMENT "Packing data/ for the page"
  VERBATIM)
add_dependencies(covert_web_data covert_data)

# The page itself: copied beside the program.
set(COVERT_PAGE_FILES covert.html covert.css covert-page.js)
set(COVERT_PAGE_OUTPUTS)
foreach(f ${COVERT_PAGE_FILES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${f}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${f} ${CMAKE_BINARY_DIR}/${f}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${f})
  list(APPEND COVERT_PAGE_OUTPUTS ${CMAKE_BINARY_DIR}/${f})
endforeach()
add_custom_target(covert_page ALL DEPENDS ${COVERT_PAGE_OUTPUTS})

# The page in chromium, compared with the program of a desktop build (ctest in this folder).
set(COVERT_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
  "A desktop build of the same sources, whose covert the page is compared with")
enable_testing()
# The page's query-string parser on its own, under the Node.js that emcc runs on.
find_program(COVERT_NODE NAMES node nodejs REQUIRED)
add_test(NAME web.query COMMAND ${COVERT_NODE} ${CMAKE_SOURCE_DIR}/tests/web/query_test.js ${CMAKE_SOURCE_DIR})
add_test(NAME web.page
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/page_test.py
    ${CMAKE_BINARY_DIR} ${COVERT_NATIVE_BUILD}/covert ${CMAKE_SOURCE_DIR})
# The browser helper with descriptors 3 and 4 free, as outside ctest.
add_test(NAME web.browser_fd
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/browser_fd_test.py)
