# Read by cpack when it makes the package: the version of the build being
# packaged, as the programs print it.
if(NOT EXISTS "${CPACK_SKYROAM_VERSION_FILE}")
  message(FATAL_ERROR "${CPACK_SKYROAM_VERSION_FILE} is missing: build before packaging (scripts/package does both)")
endif()
file(STRINGS "${CPACK_SKYROAM_VERSION_FILE}" CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
set(CPACK_DEBIAN_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}")
