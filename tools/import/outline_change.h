// How much a simplified model's outline in the first view differs from the
// full model's: the pixels either covers that only one of them does.
#pragma once

#include <array>
#include <vector>

#include "tools/import/convert.h"
#include "tools/import/geometry/simplify.h"

// The overlap (pixels both cover over pixels either covers) of the full
// mesh's triangles, at model = point + offset (its points already scaled,
// in the viewer's axes, turned), and of the model's polygons, seen from the
// start camera on the 320 x 200 screen; 1 when neither is seen.
double first_view_overlap(const TriangleMesh& full_mesh, const std::array<double, 3>& offset, const Model& model);
