// The steps of the frame that work on one polygon: clipping, projection,
// facing, depth and shade. The stage functions run each over the
// whole table; render_frame runs them all on one polygon after another
// (outline_polygons), with the same results.
#pragma once

#include <cstdint>

#include "pipeline/pipeline.h"
#include "scene/tables.h"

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

// True when screen points a, b, c run counter-clockwise: their 32-bit
// cross product, each product kept to its low 32 bits, is negative.
inline bool runs_counter_clockwise(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    int32_t cross = wrap_sub(wrap_mul(wrap_sub(b.sx, a.sx), wrap_sub(c.sy, a.sy)),
                             wrap_mul(wrap_sub(c.sx, a.sx), wrap_sub(b.sy, a.sy)));
    return cross < 0;
}

// True when p's outline runs counter-clockwise on the screen, judged by
// its first three points.
inline bool faces_camera(const Polygon& p)
{
    if (p.clip_count < FACING_POINTS)
        return false;
    return runs_counter_clockwise(p.clip[0], p.clip[1], p.clip[2]);
}

// p's shade for a dot product of its view normal with the light: sixteen
// equal bands of dot, brightest at -1.0; a polygon turned at right angles
// or away gets the darkest shade.
inline int32_t shade_of_dot(const Polygon& p, Fixed dot)
{
    int32_t base = wrap_mul(SHADE_LEVELS, p.color);
    int32_t band = wrap_add(wrap_add(fixed_mul(dot, SHADE_SCALE) >> FRACTION_BITS, SHADE_LEVELS), base);
    return dot < 0 ? band : base + DARKEST_SHADE;
}

// p's shade for this frame in the given light, from dot = view_normal .
// light.
inline int32_t shade_in(const Polygon& p, const Vector3& light)
{
    Fixed dot = wrap_add(wrap_add(fixed_mul(p.view_normal.x, light.x), fixed_mul(p.view_normal.y, light.y)),
                         fixed_mul(p.view_normal.z, light.z));
    return shade_of_dot(p, dot);
}

// Gives p its shade for this frame.
inline void shade_polygon(Polygon& p) { p.shade = shade_in(p, light_vector); }
