# The Debian package, made by CPack from the install rules (scripts/package):
# build/skyroam_VERSION_amd64.deb, installing under /usr. Its version is this
# build's (build/version.txt, read when the package is made); its
# dependencies come from the binaries through dpkg-shlibdeps (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skyroam)
set(CPACK_PACKAGE_VENDOR "The SKYROAM developers")
set(CPACK_PACKAGE_CONTACT "The SKYROAM developers")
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
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_SKYROAM_VERSION_FILE ${SKYROAM_VERSION_FILE})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_version.cmake)
include(CPack)
