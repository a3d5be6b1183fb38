# The text-mode font: converted at build time from the console fonts of
# Debian's console-setup-linux into build/console_font.cpp.
set(CONSOLE_FONT_FOLDERS /usr/share/consolefonts /usr/share/kbd/consolefonts)
find_file(CONSOLE_FONT_FILE Lat15-VGA16.psf.gz PATHS ${CONSOLE_FONT_FOLDERS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
# Same VGA design with more characters: fills what Lat15 lacks (Greek, maths).
find_file(CONSOLE_FONT_FALLBACK Uni2-VGA16.psf.gz PATHS ${CONSOLE_FONT_FOLDERS} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT CONSOLE_FONT_FILE OR NOT CONSOLE_FONT_FALLBACK)
  message(FATAL_ERROR "The console fonts Lat15-VGA16 and Uni2-VGA16 are missing: "
                      "install console-setup-linux (scripts/deps build)")
endif()

if(EMSCRIPTEN)
  # The generator runs on the build machine, so the web build compiles it
  # with that machine's own compiler.
  find_program(BUILD_MACHINE_CXX NAMES c++ g++ REQUIRED)
  set(CONSOLE_FONT_GEN ${CMAKE_CURRENT_BINARY_DIR}/console_font_gen)
  add_custom_command(
    OUTPUT ${CONSOLE_FONT_GEN}
    COMMAND ${BUILD_MACHINE_CXX} -std=c++20 -O2 -I${CMAKE_CURRENT_SOURCE_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/tools/console_font_gen.cpp -lz -o ${CONSOLE_FONT_GEN}
    DEPENDS tools/console_font_gen.cpp hosts/shared/console_font.h platform/code_page.h
    COMMENT "Building the console font converter for the build machine"
    VERBATIM)
else()
  find_package(ZLIB REQUIRED)
  add_executable(console_font_gen tools/console_font_gen.cpp)
  target_include_directories(console_font_gen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(console_font_gen PRIVATE ZLIB::ZLIB)
  set(CONSOLE_FONT_GEN console_font_gen)
endif()

set(CONSOLE_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/console_font.cpp)
add_custom_command(
  OUTPUT ${CONSOLE_FONT_SOURCE}
  COMMAND ${CONSOLE_FONT_GEN} ${CONSOLE_FONT_SOURCE} ${CONSOLE_FONT_FILE} ${CONSOLE_FONT_FALLBACK}
  DEPENDS ${CONSOLE_FONT_GEN} ${CONSOLE_FONT_FILE} ${CONSOLE_FONT_FALLBACK}
  COMMENT "Converting the console font"
  VERBATIM)
