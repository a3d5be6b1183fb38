// How much a simplified model's outline in the first view differs from the
// full model's: the pixels either covers that only one of them does.
#pragma once

#include <array>
#include <vector>

#include "tools/import/convert.h"

// The overlap (pixels both cover over pixels either covers) of the full
// faces, at model = scale * point + offset, and of the model's polygons,
// seen from the start camera on the 320 x 200 screen; 1 when neither is
// seen. points are the mesh's points in the viewer's axes, turned.
double first_view_overlap(const SourceMesh& mesh, const std::vector<std::array<double, 3>>& points, double scale,
                          const std::array<double, 3>& offset, const Model& model);
