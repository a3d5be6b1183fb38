# The desktop icon: the bundled city as the viewer draws it (v10 render),
# cut square and scaled by icon_gen (tools/gen/icon_gen.cpp) into the sizes
# of the hicolor theme, build/icons/NxN/skyroam.png.
set(SKYROAM_ICON_SIZES 16 22 24 32 48 64 128 256)
# The camera: south-west of the city, looking at its skyline.
set(SKYROAM_ICON_VIEW --at -2400 1500 0 --yaw 900)
set(SKYROAM_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
# The web page's icons (its manifest asks for these), build/icons/web/NxN/skyroam.png.
set(SKYROAM_WEB_ICON_SIZES 192 512)

set(icon_files)
foreach(size ${SKYROAM_ICON_SIZES})
  list(APPEND icon_files ${SKYROAM_ICON_DIR}/${size}x${size}/skyroam.png)
endforeach()
foreach(size ${SKYROAM_WEB_ICON_SIZES})
  list(APPEND icon_files ${SKYROAM_ICON_DIR}/web/${size}x${size}/skyroam.png)
endforeach()
add_custom_command(
  OUTPUT ${SKYROAM_ICON_DIR}/city-view.png ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SKYROAM_ICON_DIR}
  COMMAND v10 render ${PROJECT_SOURCE_DIR}/data/city.v10 ${SKYROAM_ICON_VIEW} -o ${SKYROAM_ICON_DIR}/city-view.png
  COMMAND icon_gen ${SKYROAM_ICON_DIR}/city-view.png ${SKYROAM_ICON_DIR} ${SKYROAM_ICON_SIZES}
  COMMAND icon_gen ${SKYROAM_ICON_DIR}/city-view.png ${SKYROAM_ICON_DIR}/web ${SKYROAM_WEB_ICON_SIZES}
  DEPENDS v10 icon_gen ${PROJECT_SOURCE_DIR}/data/city.v10
  COMMENT "Drawing the desktop icon"
  VERBATIM)
add_custom_target(skyroam_icons ALL DEPENDS ${icon_files})
# The camera, for the test that holds the icons to the frame.
list(JOIN SKYROAM_ICON_VIEW " " icon_view)
set_target_properties(skyroam_icons PROPERTIES ICON_VIEW "${icon_view}")
