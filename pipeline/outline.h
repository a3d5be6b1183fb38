// The steps of the frame that work on one polygon: clipping, projection,
// facing, depth and shade. The stage functions run each over the
// whole table; render_frame runs them all on one polygon after another
// (outline_polygons), with the same results.
#pragma once

#include <cstdint>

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
// True when p's outline runs counter-clockwise on the screen (cull.cpp).
bool faces_camera(const Polygon& p);
// The depth key of p's outline (sort.cpp).
int32_t outline_depth(const Polygon& p);
// Sorts visible_list by the polygons' depth keys (sort.cpp).
void order_visible();
// Gives p its shade for this frame (shade.cpp).
void shade_polygon(Polygon& p);

// Clips, projects, tests and keys every polygon in one pass, building
// visible_list as cull_backfaces does and shading what it lists
// (outline.cpp).
void outline_polygons();
