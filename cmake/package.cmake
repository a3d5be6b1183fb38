# The Debian package, made by CPack from the install rules (scripts/package):
# build/skyroam_VERSION_ARCH.deb, installing under /usr. Its version is this
# build's (build/version.txt, read when the package is made); its
# dependencies come from the binaries through dpkg-shlibdeps (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyroam)
set(CPACK_PACKAGE_VENDOR "The SKYROAM developers")
# Who answers for the package: packagers set their own name and address.
set(SKYROAM_MAINTAINER "The SKYROAM developers <skyroam@example.org>" CACHE STRING
    "The Maintainer of the Debian package, as Name <address>")
if(NOT SKYROAM_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "SKYROAM_MAINTAINER should read 'Name <address>', not '${SKYROAM_MAINTAINER}'")
endif()
set(CPACK_PACKAGE_CONTACT "${SKYROAM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SKYROAM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fly a camera through a flat-shaded 3D city with the mouse")
set(CPACK_PACKAGE_DESCRIPTION
"SKYROAM lets you fly a camera with the mouse through a scene of flat-shaded
polygons, such as the bundled city, loaded from a V10 model file. It draws
with its own 16.16 fixed-point pipeline into a 320x200 screen of 256 colours,
bit for bit the way a PC of the early 1990s did, shown in a window, in a
terminal or written to PNG files without a display.

The v10 tool makes cities, brings in OBJ, glTF, STL and PLY models, writes
models out as OBJ, checks V10 files, draws single frames and flies recorded
flights into animated GIFs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cpack asks dpkg for the machine it runs on; a cross build's package is
# for the machine its compiler targets.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "dpkg-architecture (dpkg-dev) cannot name the Debian architecture of ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_SKYROAM_VERSION_FILE ${SKYROAM_VERSION_FILE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_version.cmake)
# The copyright, the changelog and the compressed manual pages.
set(CPACK_SKYROAM_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_SKYROAM_GIT "${GIT_EXECUTABLE}")
if(SKYROAM_MESHOPTIMIZER_SOURCE)
  get_filename_component(CPACK_SKYROAM_MESHOPTIMIZER_SOURCE "${SKYROAM_MESHOPTIMIZER_SOURCE}" ABSOLUTE
                         BASE_DIR "${PROJECT_SOURCE_DIR}")
endif()
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)
include(CPack)
