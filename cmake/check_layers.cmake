# Keeps the layers: run as cmake -DSOURCE_DIR=... -DSTAMP=... -P check_layers.cmake
# before the engine and the hosts are compiled, and fails the build when a
# file includes what its layer may not.
#
#   app/ > pipeline/ > display/ > scene/ > platform/
#   hosts/ (all but main.cpp) > media/ > platform/
#
# Includes run downward only; a file of the engine includes neither SDL nor
# libpng (nor hosts/, media/, tools/, reference/, bench/, tests/), since the
# engine reaches its host only through platform/pc.h; a host includes only
# hosts/, media/ and platform/ of the program's own folders, and media/ only
# platform/ (and no SDL).
cmake_minimum_required(VERSION 3.25)

set(ENGINE_LAYERS app pipeline display scene platform)
set(OWN_FOLDERS app pipeline display scene platform media hosts tools reference bench tests)

# What each layer may include of the program's own folders.
set(ALLOWED_app app pipeline display scene platform)
set(ALLOWED_pipeline pipeline display scene platform)
set(ALLOWED_display display scene platform)
set(ALLOWED_scene scene platform)
set(ALLOWED_platform platform)
set(ALLOWED_media media platform)
set(ALLOWED_hosts hosts media platform)

set(faults "")
foreach(layer IN LISTS ENGINE_LAYERS ITEMS media hosts)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  list(REMOVE_ITEM files hosts/main.cpp)  # the program's top: it starts a host and runs the viewer
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
      if(layer STREQUAL "media" AND included MATCHES "(^|/)SDL")
        string(APPEND faults "  ${file} includes ${included}: media/ writes files over platform/ and shows nothing\n")
        continue()
      endif()
      if(layer IN_LIST ENGINE_LAYERS AND included MATCHES "(^|/)SDL|(^|/)png\\.h$")
        string(APPEND faults "  ${file} includes ${included}: the engine links nothing beyond the standard library and reaches its host only through platform/pc.h\n")
        continue()
      endif()
      if(included MATCHES "^([a-z]+)/")
        set(folder "${CMAKE_MATCH_1}")
        if(folder IN_LIST OWN_FOLDERS AND NOT folder IN_LIST ALLOWED_${layer})
          string(REPLACE ";" ", " allowed "${ALLOWED_${layer}}")
          string(APPEND faults "  ${file} includes ${included}: ${layer}/ may include only ${allowed}\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layers (app > pipeline > display > scene > platform; hosts > media > platform):\n${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
