# The text-mode font: converted at build time from the console fonts of
# Debian's console-setup-linux into build/console_font.cpp.
find_package(ZLIB REQUIRED)
set(CONSOLE_FONT_FOLDERS /usr/share/consolefonts /usr/share/kbd/consolefonts)
find_file(CONSOLE_FONT_FILE Lat15-VGA16.psf.gz PATHS ${CONSOLE_FONT_FOLDERS} NO_DEFAULT_PATH)
# Same VGA design with more characters: fills what Lat15 lacks (Greek, maths).
find_file(CONSOLE_FONT_FALLBACK Uni2-VGA16.psf.gz PATHS ${CONSOLE_FONT_FOLDERS} NO_DEFAULT_PATH)
if(NOT CONSOLE_FONT_FILE OR NOT CONSOLE_FONT_FALLBACK)
  message(FATAL_ERROR "The console fonts Lat15-VGA16 and Uni2-VGA16 are missing: "
                      "install console-setup-linux (scripts/deps build)")
endif()

add_executable(console_font_gen tools/console_font_gen.cpp)
target_include_directories(console_font_gen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(console_font_gen PRIVATE ZLIB::ZLIB)

set(CONSOLE_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/console_font.cpp)
add_custom_command(
  OUTPUT ${CONSOLE_FONT_SOURCE}
  COMMAND console_font_gen ${CONSOLE_FONT_SOURCE} ${CONSOLE_FONT_FILE} ${CONSOLE_FONT_FALLBACK}
  DEPENDS console_font_gen ${CONSOLE_FONT_FILE} ${CONSOLE_FONT_FALLBACK}
  COMMENT "Converting the console font"
  VERBATIM)
