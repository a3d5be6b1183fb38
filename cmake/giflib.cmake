# giflib for the web build, whose compiler has no Debian library to link:
# Debian's own source of the library (scripts/debian-source libgif-dev
# fetches it, at the version the native build links), compiled with the
# project's flags, so that the page writes a flight's GIF with the same
# encoder, byte for byte, as `v10 fly`:
#   -DSKYROAM_GIFLIB_SOURCE=build-sources/giflib-VERSION
set(SKYROAM_GIFLIB_SOURCE "" CACHE PATH
    "Debian's unpacked giflib source, for the web build (scripts/debian-source libgif-dev)")
if(NOT SKYROAM_GIFLIB_SOURCE)
  message(FATAL_ERROR "The web build needs giflib's source: -DSKYROAM_GIFLIB_SOURCE=build-sources/giflib-VERSION "
                      "(scripts/debian-source libgif-dev unpacks it; scripts/web does both)")
endif()
get_filename_component(giflib_source "${SKYROAM_GIFLIB_SOURCE}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
# The library's files, as its Makefile lists them.
set(giflib_files dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c quantize.c)
list(TRANSFORM giflib_files PREPEND "${giflib_source}/")
foreach(f IN LISTS giflib_files ITEMS "${giflib_source}/gif_lib.h")
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "SKYROAM_GIFLIB_SOURCE: ${giflib_source} holds no giflib source ("
                        "${f} is missing; scripts/debian-source libgif-dev unpacks it)")
  endif()
endforeach()
add_library(skyroam_giflib STATIC ${giflib_files})
target_include_directories(skyroam_giflib SYSTEM PUBLIC "${giflib_source}")
# Its own code, kept as Debian ships it: its warnings are not ours to fail on.
target_compile_options(skyroam_giflib PRIVATE -w)
message(STATUS "giflib: built from ${giflib_source}")
