// What the import must know of a glTF file's JSON before the parser sees
// it: how deeply it nests (the parser converts nested values by recursion,
// so a deep file would exhaust the stack), the version the asset claims
// and the extensions it says a reader needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Deeper nesting than any real glTF needs; the parser's recursion stays
// far from the stack's end at this depth.
constexpr int MAX_GLTF_JSON_DEPTH = 128;

struct GltfOutline {
    int depth = 0;                             // the deepest nesting of objects and arrays
    std::string version;                       // "asset": {"version": ...}, empty when not given
    std::vector<std::string> required;         // "extensionsRequired", in the file's order
    // A collection ("meshes", "nodes", ...) written as an object keyed by
    // names, as glTF 1.0 wrote them (glTF 2.0 writes arrays).
    bool named_collections = false;
};

// Walks the JSON text once, without building it. Text that is not JSON is
// walked as far as it goes: the parser says what is wrong with it.
GltfOutline outline_gltf_json(std::string_view json);

// The JSON chunk of a GLB file, or empty when the header does not give one
// within the bytes.
std::string_view glb_json_chunk(std::string_view glb);

// Whether the outline is of glTF 1.0 (or older): the version it claims, or
// none with collections keyed by name, as 1.0 wrote them.
bool gltf_outline_is_version_1(const GltfOutline& outline);

// Why the outline keeps the file from the parser, or empty when it may be
// parsed: too deep, glTF 1.0, or a required extension the import does not
// read (named).
std::string gltf_outline_refusal(const GltfOutline& outline);
