// Welding points with meshoptimizer: its remap hashes and compares each
// point's bytes, so -0 is made 0 first.
#include "tools/import/geometry/weld_points.h"

#include <cmath>

#include <meshoptimizer.h>

namespace {

template <typename Number>
size_t weld(const std::vector<std::array<Number, 3>>& points, std::vector<uint32_t>& number)
{
    number.assign(points.size(), 0);
    if (points.empty())
        return 0;
    // The points as they are, or with -0 made 0 (by + 0) where there is one.
    bool negative_zero = false;
    for (const auto& p : points)
        for (Number c : p)
            negative_zero |= c == 0 && std::signbit(c);
    std::vector<std::array<Number, 3>> places;
    if (negative_zero) {
        places.resize(points.size());
        for (size_t i = 0; i < points.size(); i++)
            for (size_t a = 0; a < 3; a++)
                places[i][a] = points[i][a] + Number(0);
    }
    const auto* at = negative_zero ? places.data() : points.data();
    return meshopt_generateVertexRemap(number.data(), nullptr, points.size(), at, points.size(), sizeof points[0]);
}

}  // namespace

size_t weld_points(const std::vector<std::array<double, 3>>& points, std::vector<uint32_t>& number)
{
    return weld(points, number);
}

size_t weld_points(const std::vector<std::array<float, 3>>& points, std::vector<uint32_t>& number)
{
    return weld(points, number);
}

void weld_listed_points(std::vector<std::array<double, 3>>& points, std::vector<uint32_t>& corners)
{
    std::vector<uint32_t> number;
    size_t distinct = weld_points(points, number);
    // A point's number is never past its place in the list, so the
    // distinct points move down in place.
    for (size_t i = 0; i < points.size(); i++)
        for (size_t a = 0; a < 3; a++)
            points[number[i]][a] = points[i][a] + 0.0;
    points.resize(distinct);
    for (uint32_t& c : corners)
        c = number[c];
}
