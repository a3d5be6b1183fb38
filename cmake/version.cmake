# The version skyroam --version and v10 --version print: the project's
# version, with the commit for builds between releases. It is worked out
# again at every build (cmake/version_stamp.cmake), so a new commit needs no
# new configure, and written into build/generated/skyroam_version.h and
# build/version.txt (which the package reads).
find_package(Git QUIET)
set(SKYROAM_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/skyroam_version.h)
set(SKYROAM_VERSION_FILE ${CMAKE_BINARY_DIR}/version.txt)
add_custom_target(skyroam_version
  COMMAND ${CMAKE_COMMAND} -DPROJECT_VERSION=${PROJECT_VERSION} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DGIT=${GIT_EXECUTABLE} -DHEADER=${SKYROAM_VERSION_HEADER} -DTEXT=${SKYROAM_VERSION_FILE}
          -P ${CMAKE_CURRENT_LIST_DIR}/version_stamp.cmake
  BYPRODUCTS ${SKYROAM_VERSION_HEADER} ${SKYROAM_VERSION_FILE}
  COMMENT "Working out the version"
  VERBATIM)
# A program that prints the version builds after it is worked out.
function(skyroam_uses_version program)
  add_dependencies(${program} skyroam_version)
  target_include_directories(${program} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()
