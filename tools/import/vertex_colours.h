// Faces coloured by their vertices: the mean of their corners' colours, as
// the nearest ramp, for formats that colour vertices rather than faces.
#pragma once

#include <array>
#include <vector>

#include "tools/import/convert.h"

// Per-vertex colours as the file gave them, 8-bit channels (0..255).
using VertexColours = std::vector<std::array<double, 3>>;

// Gives every face the ramp nearest to the mean colour of its corners.
// colours holds one colour per point of the mesh.
void ramps_from_vertex_colours(SourceMesh& mesh, const VertexColours& colours);
