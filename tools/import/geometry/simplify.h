// Bringing a triangle mesh within a vertex and a triangle budget with
// meshoptimizer: its topology-keeping simplifier first, its coarser one
// only where the first cannot reach the budget.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TriangleMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<uint32_t, 3>> triangles;  // counter-clockwise from the front
    std::vector<int> ramps;                          // one per triangle
};

struct Simplified {
    TriangleMesh mesh;       // the points of the input; fewer triangles over fewer of them
    double error = 0;        // how far the surface moved, relative to the mesh's size
    bool coarse = false;     // the coarser simplifier was needed
    size_t welded_points = 0;  // distinct points of the input's triangles
};

// Welds the points that are equal, then simplifies to at most max_triangles
// triangles over at most max_points points; each new triangle takes the
// ramp of the input triangle nearest to it. Collapses that move the surface
// by less than lossless_error (relative to the mesh's size) are made first,
// whatever the budget, so flat parts lose their needless points. False when
// nothing with area is left. phase, when set, is told the name of each
// phase as it starts ("welding", "simplifying", "colouring").
bool simplify_mesh(const TriangleMesh& in, size_t max_points, size_t max_triangles, double lossless_error,
                   Simplified& out, const std::function<void(const char*)>& phase);
