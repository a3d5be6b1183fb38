# What `cmake --install` puts where (relative to the prefix, /usr/local by
# default, /usr in the package), and the Debian package made from the same
# rules (scripts/package):
#   bin/skyroam, bin/v10
#   share/skyroam/city.v10                     the bundled city
#   share/man/man6/skyroam.6, share/man/man1/v10.1
#   share/applications/skyroam.desktop         starts the viewer in share/skyroam
#   share/icons/hicolor/NxN/apps/skyroam.png   the icon, N from 16 to 256
#   share/doc/skyroam/                         README.md, docs/*.md and their pictures, LICENSE
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/icon.cmake)

set(SKYROAM_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/skyroam)

install(TARGETS skyroam v10 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/city.v10 DESTINATION ${SKYROAM_DATA_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/share/skyroam.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/share/v10.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.gif")
foreach(size ${SKYROAM_ICON_SIZES})
  install(FILES ${SKYROAM_ICON_DIR}/${size}x${size}/skyroam.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The desktop entry names the installed program and its working folder, the
# one with the bundled city, so it is made when installing, for the prefix
# installed to. It is written straight into place (nothing is written into
# the build folder by an install, which may run as root) and noted in the
# install manifest as the files installed by the rules above are.
install(CODE "
  set(SKYROAM_BIN_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(SKYROAM_DATA_DIR \"\${CMAKE_INSTALL_PREFIX}/${SKYROAM_DATA_DESTINATION}\")
  set(entry \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/skyroam.desktop\")
  message(STATUS \"Installing: \$ENV{DESTDIR}\${entry}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/share/skyroam.desktop.in\" \"\$ENV{DESTDIR}\${entry}\" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")
")

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
