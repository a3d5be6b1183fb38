# meshoptimizer, which the importer simplifies meshes with. Its results hang
# on how its floating point rounds: a compiler that fuses multiplies and adds
# (GCC does on 64-bit ARM, where Debian's libmeshoptimizer is built so)
# simplifies the same mesh into other polygons. So that `v10 import` writes
# the same bytes on every processor, a build for such a target compiles
# Debian's own source of the library (scripts/debian-source
# libmeshoptimizer-dev fetches it, at the version installed) with the
# project's flags, -ffp-contract=off among them:
#   -DSKYROAM_MESHOPTIMIZER_SOURCE=build-sources/meshoptimizer-VERSION
# Without it, Debian's library is linked: on x86-64, whose baseline has no
# fused multiply-add, it rounds as the project's own flags do. The web
# build, whose compiler has no Debian library to link, always compiles the
# source (scripts/web passes it); WebAssembly has no fused multiply-add
# either, so the page's import rounds as the native one does.
set(SKYROAM_MESHOPTIMIZER_SOURCE "" CACHE PATH
    "Debian's unpacked meshoptimizer source, to build it with the project's flags (scripts/debian-source)")
if(SKYROAM_MESHOPTIMIZER_SOURCE)
  get_filename_component(source "${SKYROAM_MESHOPTIMIZER_SOURCE}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")
  file(GLOB sources CONFIGURE_DEPENDS "${source}/src/*.cpp")
  if(NOT EXISTS "${source}/src/meshoptimizer.h" OR NOT sources)
    message(FATAL_ERROR "SKYROAM_MESHOPTIMIZER_SOURCE: ${source} holds no meshoptimizer source "
                        "(scripts/debian-source libmeshoptimizer-dev unpacks it)")
  endif()
  add_library(skyroam_meshoptimizer STATIC ${sources})
  target_include_directories(skyroam_meshoptimizer SYSTEM PUBLIC "${source}/src")
  # Its own code, kept as Debian ships it: its warnings are not ours to fail on.
  target_compile_options(skyroam_meshoptimizer PRIVATE -w)
  if(EMSCRIPTEN)
    # Its own WebAssembly SIMD paths, not also the SSE2 ones that the
    # project's -msse2 would turn on beside them (the import uses neither:
    # they are the vertex codecs').
    target_compile_options(skyroam_meshoptimizer PRIVATE -U__SSE__ -U__SSE2__)
  endif()
  add_library(meshoptimizer::meshoptimizer ALIAS skyroam_meshoptimizer)
  message(STATUS "meshoptimizer: built from ${source}")
elseif(EMSCRIPTEN)
  message(FATAL_ERROR "The web build needs meshoptimizer's source: -DSKYROAM_MESHOPTIMIZER_SOURCE=build-sources/meshoptimizer-VERSION "
                      "(scripts/debian-source libmeshoptimizer-dev unpacks it; scripts/web does both)")
else()
  find_package(meshoptimizer REQUIRED)
endif()
