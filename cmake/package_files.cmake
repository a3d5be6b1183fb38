# Run by cpack in the package's staging folder, after the install rules and
# before the .deb is made: what a Debian package has beyond an install.
#   usr/share/doc/skyroam/copyright     share/copyright, machine-readable
#   usr/share/doc/skyroam/changelog.gz  share/changelog, with an entry for
#                                       this build when it is not a release
#   usr/share/man/*/*.gz                the manual pages, compressed
# Everything is compressed with gzip -9n: the same input gives the same bytes.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${staged}/share/doc/${CPACK_PACKAGE_NAME}")
if(NOT IS_DIRECTORY "${doc}")
  message(FATAL_ERROR "package_files: ${doc} is not in the staging folder")
endif()

function(gzip_in_place file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "package_files: gzip ${file} failed")
  endif()
endfunction()

file(READ "${CPACK_SKYROAM_SOURCE_DIR}/share/copyright" copyright)
# meshoptimizer compiled in: its authors, from its own Debian copyright.
if(CPACK_SKYROAM_MESHOPTIMIZER_SOURCE)
  file(READ "${CPACK_SKYROAM_MESHOPTIMIZER_SOURCE}/debian/copyright" theirs)
  string(REGEX MATCH "\nFiles: [*]\n(Copyright:[^\n]*(\n [^\n]*)*)\nLicense: Expat\n" found "${theirs}")
  if(NOT found)
    message(FATAL_ERROR "package_files: no Expat paragraph for Files: * in ${CPACK_SKYROAM_MESHOPTIMIZER_SOURCE}/debian/copyright")
  endif()
  get_filename_component(name "${CPACK_SKYROAM_MESHOPTIMIZER_SOURCE}" NAME)
  string(REPLACE "\n\nLicense: Expat\n" "\n
Files: ${name}/src/*
${CMAKE_MATCH_1}
License: Expat
Comment: Compiled into /usr/bin/v10.

License: Expat\n" copyright "${copyright}")
endif()
file(WRITE "${doc}/copyright" "${copyright}")

# The package's version is native (the program's own, as --version prints
# it), so its changelog is changelog.gz. A build between releases gets an
# entry of its own on top, dated as its commit.
file(READ "${CPACK_SKYROAM_SOURCE_DIR}/share/changelog" changelog)
string(REGEX MATCH "^${CPACK_PACKAGE_NAME} \\(([^)]+)\\)" top "${changelog}")
if(NOT top)
  message(FATAL_ERROR "package_files: share/changelog does not start with an entry for ${CPACK_PACKAGE_NAME}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL CPACK_DEBIAN_PACKAGE_VERSION)
  set(date "")
  if(CPACK_SKYROAM_GIT)
    execute_process(COMMAND "${CPACK_SKYROAM_GIT}" -C "${CPACK_SKYROAM_SOURCE_DIR}" show -s --format=%cD HEAD
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT date)
    message(FATAL_ERROR "package_files: version ${CPACK_DEBIAN_PACKAGE_VERSION} has no entry in share/changelog "
                        "and no commit to date one by")
  endif()
  string(REGEX MATCH "[0-9a-f]+$" commit "${CPACK_DEBIAN_PACKAGE_VERSION}")
  set(changelog "${CPACK_PACKAGE_NAME} (${CPACK_DEBIAN_PACKAGE_VERSION}) UNRELEASED; urgency=medium

  * A build between releases, of commit ${commit}.

 -- ${CPACK_DEBIAN_PACKAGE_MAINTAINER}  ${date}

${changelog}")
endif()
file(WRITE "${doc}/changelog" "${changelog}")
gzip_in_place("${doc}/changelog")

file(GLOB pages "${staged}/share/man/man*/*")
foreach(page ${pages})
  if(NOT page MATCHES "\\.gz$")
    gzip_in_place("${page}")
  endif()
endforeach()
