// Welding points with meshoptimizer: its remap hashes and compares each
// point's bytes, so -0 is made 0 first.
#include "tools/import/geometry/weld_points.h"

#include <meshoptimizer.h>

size_t weld_points(const std::vector<std::array<double, 3>>& points, std::vector<uint32_t>& number)
{
    number.assign(points.size(), 0);
    if (points.empty())
        return 0;
    std::vector<std::array<double, 3>> places(points.size());
    for (size_t i = 0; i < points.size(); i++)
        for (size_t a = 0; a < 3; a++)
            places[i][a] = points[i][a] + 0.0;  // + 0.0 makes -0 the same point as 0
    return meshopt_generateVertexRemap(number.data(), nullptr, points.size(), places.data(), points.size(),
                                       sizeof places[0]);
}
