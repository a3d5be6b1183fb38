# Keeps the layers: run as cmake -DSOURCE_DIR=... -DSTAMP=... -P check_layers.cmake
# before anything is compiled, and fails the build when a file includes
# what its layer may not.
#
#   the engine     app/ > pipeline/ > display/ > scene/ > platform/
#   media/         > platform/
#   hosts/common/  > media/, the engine
#   hosts/HOST/    > hosts/common/, media/, the engine; no other host
#   hosts/         (main.cpp and the host factory) > every host
#   tools/         > media/, the engine, the other folders of tools/; of the
#                  hosts only hosts/headless/host.h, the headless host's
#                  interface
#   tools/gen/     (the build-time generators) > platform/, display/ (the
#                  palette), media/, tools/, and the console font's table
#   reference/     > the engine
#
# Includes run downward only. The engine reaches its host only through the
# virtual PC of platform/ and includes no library (SDL, libpng, giflib,
# emscripten); only the window host includes SDL. bench/ and tests/ may
# include anything.
cmake_minimum_required(VERSION 3.25)

set(ENGINE_FOLDERS app pipeline display scene platform)
set(CHECKED_FOLDERS ${ENGINE_FOLDERS} media hosts tools reference)
# The program's own top-level folders: an include that starts with one of
# them is the program's own, and must be one its layer may include.
set(OWN_FOLDERS ${CHECKED_FOLDERS} bench tests)

# What each layer may include: folders (ending in /) or single files.
set(ALLOWED_app app/ pipeline/ display/ scene/ platform/)
set(ALLOWED_pipeline pipeline/ display/ scene/ platform/)
set(ALLOWED_display display/ scene/ platform/)
set(ALLOWED_scene scene/ platform/)
set(ALLOWED_platform platform/)
set(ENGINE app/ pipeline/ display/ scene/ platform/)
set(ALLOWED_media media/ platform/)
set(ALLOWED_hosts_common hosts/common/ media/ ${ENGINE})
set(ALLOWED_hosts_top hosts/ media/ ${ENGINE})
set(ALLOWED_tools tools/ media/ ${ENGINE} hosts/headless/host.h)
set(ALLOWED_tools_gen tools/ media/ platform/ display/ hosts/common/console_font.h)
set(ALLOWED_reference reference/ ${ENGINE})

# The layer of a file, by its path; a host folder's layer is host:NAME.
function(layer_of file out)
  if(file MATCHES "^(app|pipeline|display|scene|platform|media|reference)/")
    set(layer "${CMAKE_MATCH_1}")
  elseif(file MATCHES "^hosts/common/")
    set(layer hosts_common)
  elseif(file MATCHES "^hosts/([^/]+)/")
    set(layer "host:${CMAKE_MATCH_1}")
  elseif(file MATCHES "^hosts/")
    set(layer hosts_top)
  elseif(file MATCHES "^tools/gen/")
    set(layer tools_gen)
  elseif(file MATCHES "^tools/")
    set(layer tools)
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# What a layer may include, and how to say it.
function(allowed_for layer out_list out_text)
  if(layer MATCHES "^host:(.*)$")
    set(allowed "hosts/${CMAKE_MATCH_1}/" hosts/common/ media/ ${ENGINE})
  else()
    set(allowed ${ALLOWED_${layer}})
  endif()
  string(REPLACE ";" " " text "${allowed}")
  string(REPLACE "app/ pipeline/ display/ scene/ platform/" "the engine (app/ pipeline/ display/ scene/ platform/)" text "${text}")
  set(${out_list} "${allowed}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(folder IN LISTS CHECKED_FOLDERS)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    layer_of("${file}" layer)
    allowed_for("${layer}" allowed allowed_text)
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*$" "\\1" included "${line}")
      if(folder IN_LIST ENGINE_FOLDERS AND included MATCHES "(^|/)SDL|^png\\.h$|^gif_lib\\.h$|^emscripten")
        string(APPEND faults "  ${file} includes ${included}: the engine links nothing beyond the standard library and reaches its host only through platform/pc.h\n")
        continue()
      endif()
      if(included MATCHES "(^|/)SDL" AND NOT file MATCHES "^hosts/window/")
        string(APPEND faults "  ${file} includes ${included}: only the window host (hosts/window/) uses SDL\n")
        continue()
      endif()
      if(NOT included MATCHES "^([a-z]+)/")
        continue()
      endif()
      if(NOT CMAKE_MATCH_1 IN_LIST OWN_FOLDERS)
        continue()
      endif()
      set(ok FALSE)
      foreach(prefix IN LISTS allowed)
        string(LENGTH "${prefix}" length)
        string(SUBSTRING "${included}" 0 ${length} start)
        if((prefix MATCHES "/$" AND start STREQUAL prefix) OR included STREQUAL prefix)
          set(ok TRUE)
          break()
        endif()
      endforeach()
      if(NOT ok)
        get_filename_component(file_folder "${file}" DIRECTORY)
        string(APPEND faults "  ${file} includes ${included}: ${file_folder}/ may include only ${allowed_text}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that break the layers (see cmake/check_layers.cmake):\n${faults}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
