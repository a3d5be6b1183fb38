# The import's readers for the web build, whose compiler has no Debian
# library to link: tinygltf (with the nlohmann JSON it is built over), stb's
# image decoder and tinyobjloader, each compiled from the very header
# Debian ships (libtinygltf-dev, nlohmann-json3-dev, libstb-dev,
# libtinyobjloader-dev) with its implementation macro, in one file of our
# own (tools/import/web_readers.cpp), with the project's flags. Only those
# headers are given to the compiler, never the rest of the system's
# include folder, which is not emscripten's.
set(SKYROAM_WEB_READER_HEADERS /usr/include CACHE PATH
    "The folder of Debian's tiny_gltf.h, tiny_obj_loader.h, nlohmann/ and stb/ (scripts/deps web installs them)")
set(headers "${SKYROAM_WEB_READER_HEADERS}")
set(readers_include "${CMAKE_BINARY_DIR}/web-reader-headers")
file(MAKE_DIRECTORY "${readers_include}")
foreach(name tiny_gltf.h tiny_obj_loader.h nlohmann stb/stb_image.h stb/stb_image_write.h)
  if(NOT EXISTS "${headers}/${name}")
    message(FATAL_ERROR "${headers}/${name} is missing: scripts/deps web installs the readers' headers")
  endif()
endforeach()
foreach(name tiny_gltf.h tiny_obj_loader.h nlohmann)
  file(CREATE_LINK "${headers}/${name}" "${readers_include}/${name}" SYMBOLIC)
endforeach()
foreach(name stb_image.h stb_image_write.h)
  file(CREATE_LINK "${headers}/stb/${name}" "${readers_include}/${name}" SYMBOLIC)
endforeach()

add_library(skyroam_web_readers STATIC ${PROJECT_SOURCE_DIR}/tools/import/web_readers.cpp)
target_include_directories(skyroam_web_readers SYSTEM PUBLIC "${readers_include}")
# As Debian's tinyobjloader library for the native build is linked (its
# double variant).
target_compile_definitions(skyroam_web_readers PUBLIC TINYOBJLOADER_USE_DOUBLE)
# Their own code, kept as Debian ships it: its warnings are not ours to fail on.
target_compile_options(skyroam_web_readers PRIVATE -w)
