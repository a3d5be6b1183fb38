// The steps of the frame that work on one polygon: clipping, projection,
// facing, depth and shade. The stage functions run each over the
// whole table; render_frame runs them all on one polygon after another
// (outline_polygons), with the same results.
#pragma once

#include <cstdint>

#include "pipeline/pipeline.h"
#include "scene/tables.h"

constexpr int32_t DEPTH_LO_START = 65535;
constexpr int32_t DEPTH_HI_START = -65536;

// Every vertex as an outline entry: its vx, vy, vz and, when it lies in
// front of the near plane, its screen point; written by project_vertices.
extern ClipVertex vertex_outline[MAX_VERTICES];

// Fills vertex_outline from the vertices' view points (project.cpp).
void project_vertices();
// The screen column and row of a view-space point (project.cpp).
void project_point(Fixed x, Fixed y, Fixed z, int32_t& sx, int32_t& sy);
// Gives every outline entry of p its sx, sy and sz (project.cpp).
void project_outline(Polygon& p);
// Clips p at the near plane into its outline (clip.cpp).
void clip_polygon(Polygon& p);
// The depth key of p's outline (sort.cpp).
int32_t outline_depth(const Polygon& p);
// Sorts visible_list by the polygons' depth keys (sort.cpp).
void order_visible();

// Clips, projects, tests and keys every polygon in one pass, building
// visible_list as cull_backfaces does and shading what it lists
// (outline.cpp).
void outline_polygons();

constexpr int FACING_POINTS = 3;
constexpr Fixed SHADE_SCALE = 16 * FIXED_ONE;  // 16.0
constexpr int DARKEST_SHADE = SHADE_LEVELS - 1;
constexpr double FIXED_TO_REAL = 1.0 / 65536.0;

// True when p's outline runs counter-clockwise on the screen: the 32-bit
// cross product of its first three points, each product kept to its low
// 32 bits, is negative.
inline bool faces_camera(const Polygon& p)
{
    if (p.clip_count < FACING_POINTS)
        return false;
    const ClipVertex* c = p.clip;
    int32_t cross = wrap_sub(wrap_mul(wrap_sub(c[1].sx, c[0].sx), wrap_sub(c[2].sy, c[0].sy)),
                             wrap_mul(wrap_sub(c[2].sx, c[0].sx), wrap_sub(c[1].sy, c[0].sy)));
    return cross < 0;
}

// Gives p its shade for this frame: sixteen equal bands of dot =
// view_normal . light, brightest at -1.0; a polygon turned at right angles
// or away gets the darkest shade.
inline void shade_polygon(Polygon& p)
{
    Fixed dot = wrap_add(wrap_add(fixed_mul(p.view_normal.x, light_vector.x), fixed_mul(p.view_normal.y, light_vector.y)),
                         fixed_mul(p.view_normal.z, light_vector.z));
    int32_t base = wrap_mul(SHADE_LEVELS, p.color);
    p.shade = wrap_add(wrap_add(fixed_mul(dot, SHADE_SCALE) >> FRACTION_BITS, SHADE_LEVELS), base);
    if (!(dot * FIXED_TO_REAL < 0.0))
        p.shade = base + DARKEST_SHADE;
}
