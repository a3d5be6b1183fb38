// The readers' libraries for the web build (cmake/web_readers.cmake): the
// implementations of the headers Debian ships, which the native build
// links as Debian's compiled libraries instead.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

// tinygltf over the stb image files above, as Debian builds it (the
// import's header of it names the default image writer).
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_INCLUDE_STB_IMAGE
#define TINYGLTF_NO_INCLUDE_STB_IMAGE_WRITE
#include <tiny_gltf.h>

#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>
