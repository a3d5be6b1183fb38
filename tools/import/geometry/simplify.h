// Bringing a triangle mesh within a vertex and a triangle budget with
// meshoptimizer: its topology-keeping simplifier first, its coarser one
// only where the first cannot reach the budget.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct TriangleMesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<uint32_t, 3>> triangles;  // counter-clockwise from the front
    std::vector<int> ramps;                          // one per triangle
};

class CentreGrid;

// What every budget's simplification of one mesh starts from: its equal
// points welded, numbered in order of first use, and the collapses that
// move the surface by less than the lossless error made.
struct SimplifyStart {
    std::vector<std::array<double, 3>> points;  // the welded points
    std::vector<float> positions;               // the same, three floats each, for meshoptimizer
    std::vector<uint32_t> lossless;             // the input's triangles over them, after the lossless collapses
    float lossless_error = 0;                   // how far those moved the surface, relative to its size
    // The points the lossless triangles use, and those at the extremes of
    // the box of all points (the simplifier measures its errors against
    // the box), numbered in the same order: the budgets' simplifications
    // work on these alone.
    std::vector<uint32_t> kept;                 // the kept points' numbers among all
    std::vector<float> kept_positions;          // three floats each
    std::vector<uint32_t> kept_lossless;        // the lossless triangles over the kept points
    const std::vector<int>* ramps = nullptr;    // the input's, one per triangle
    // The input triangles' centres, for the ramp nearest to a new triangle;
    // none when every triangle has one ramp.
    std::shared_ptr<const CentreGrid> centres;
};

struct Simplified {
    // Fewer triangles over fewer of the start's points (its points are not
    // copied: they are the start's).
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<int> ramps;  // one per triangle
    double error = 0;        // how far the surface moved, relative to the mesh's size
    bool coarse = false;     // the coarser simplifier was needed
};

// Welds the points that are equal, then makes the collapses that move the
// surface by less than lossless_error (relative to the mesh's size),
// whatever the budget, so flat parts lose their needless points. The start
// keeps a pointer to in's ramps. phase, when set, is told the name of each
// phase as it starts ("welding", "simplifying").
void start_simplifying(const TriangleMesh& in, double lossless_error, SimplifyStart& out,
                       const std::function<void(const char*)>& phase);

// Simplifies from the start to at most max_triangles triangles over at
// most max_points points; each new triangle takes the ramp of the input
// triangle nearest to it. False when nothing with area is left. phase, when
// set, is told "simplifying" and "colouring".
bool simplify_mesh(const SimplifyStart& start, size_t max_points, size_t max_triangles, Simplified& out,
                   const std::function<void(const char*)>& phase);
