// The readers of the import's binary and 3D-printing formats. Each takes
// the file's bytes, never reads past them, and either fills mesh or
// refuses with a message that says what is wrong and where.
#pragma once

#include <string>

#include "tools/import/convert.h"

// STL, binary (an 80-byte header, a count, 50 bytes a triangle) or ASCII
// ("solid ... facet ... outer loop ... vertex x y z ... endsolid"). STL
// carries no colour: every face gets NO_RAMP. z up by convention.
bool read_stl(const std::string& bytes, SourceMesh& mesh, std::string& error, Progress* progress);

// PLY, ASCII or binary of either byte order: the vertex element's x, y, z
// and the face element's vertex index list; red, green and blue of
// vertices (averaged over each face) or of faces become the face's ramp.
// Other elements and properties are read past. z up by convention.
bool read_ply(const std::string& bytes, SourceMesh& mesh, std::string& error, Progress* progress);

// glTF 2.0, as JSON (binary true: as GLB) through tinygltf. The default
// scene's triangles with their nodes' transforms; a material's base colour
// factor times the mean colour of its base colour texture gives the ramp.
// Buffers and images that are not inside the file (data: URIs, the GLB's
// own chunk) are read only from inside options.material_dir. y up.
bool read_gltf(const std::string& bytes, bool binary, const ImportOptions& options, SourceMesh& mesh,
               std::string& error);
