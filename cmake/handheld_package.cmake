# The handheld package: a folder laid out as the handheld's menu expects, and the same as
# a zip to copy onto its memory card:
#   covert/covert.gpe   start script (the menu lists .gpe files)
#   covert/covert.png   its 32x32 icon, drawn by the host half of the build
#   covert/covert       the program, stripped
#   covert/data/        the data files
# Built with everything else; alone: cmake --build build-arm --target handheld_package
set(COVERT_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(COVERT_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/covert-handheld-${PROJECT_VERSION}.zip)
set(folder ${COVERT_PACKAGE_DIR}/covert)
# Packed afresh on every build: the data comes from the host build, which decides itself
# what changed.
add_custom_target(handheld_package ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
  COMMAND ${CMAKE_STRIP} -o ${folder}/covert $<TARGET_FILE:covert>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/dist/handheld/covert.gpe ${folder}/covert.gpe
  COMMAND ${CMAKE_COMMAND} -E copy ${COVERT_HANDHELD_ICON} ${folder}/covert.png
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${COVERT_DATA_DIR} ${folder}/data
  COMMAND ${CMAKE_COMMAND} -E rm -f ${COVERT_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${COVERT_PACKAGE_DIR} ${CMAKE_COMMAND} -E tar cf ${COVERT_PACKAGE_ZIP} --format=zip covert
  COMMENT "Packing the handheld folder and ${COVERT_PACKAGE_ZIP}")
add_dependencies(handheld_package covert covert_data)
