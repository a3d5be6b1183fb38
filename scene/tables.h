// The scene: vertex and polygon tables, the per-frame visible list, and
// their capacities. All static storage, zero at start, never allocated.
#pragma once

#include "scene/fixed.h"

constexpr int MAX_VERTICES = 1000;
constexpr int MAX_POLYGONS = 1000;
constexpr int MAX_POLY_VERTS = 20;  // vertex indices per polygon
// Room in a clipped outline: n + floor(n / 2) for n = MAX_POLY_VERTS.
constexpr int MAX_CLIP_VERTS = MAX_POLY_VERTS + MAX_POLY_VERTS / 2;

struct Vertex {
    Fixed x, y, z;     // model space, whole units
    Fixed vx, vy, vz;  // view space, rewritten every frame
};

struct ClipVertex {
    Fixed x, y, z;  // view space, z <= NEAR_Z
    int32_t sx;     // screen column
    int32_t sy;     // screen row
    int32_t sz;     // whole part of z, rounded down
};

struct Vector3 {
    Fixed x, y, z;
};

struct Polygon {
    int32_t count;                 // vertex indices used
    int32_t index[MAX_POLY_VERTS]; // 0-based vertex_table indices, outline order
    int32_t color;                 // colour ramp 0..255
    int32_t shade;                 // palette index this frame
    int32_t depth;                 // sort key this frame
    int32_t clip_count;            // valid entries of clip this frame
    ClipVertex clip[MAX_CLIP_VERTS];
    Vector3 normal;                // unit normal, model space
    Vector3 view_normal;           // normal in view space, negated
};

// The model's vertices; model fields by the loader, view fields every frame.
extern Vertex vertex_table[MAX_VERTICES];
// Vertices loaded; written by the loader only.
extern int32_t vertex_count;
// The model's polygons; model fields by the loader, the rest every frame.
extern Polygon polygon_table[MAX_POLYGONS];
// Polygons loaded; written by the loader only.
extern int32_t polygon_count;
// Indices of this frame's front-facing polygons, far to near once sorted;
// written by cull_backfaces and sort_by_depth.
extern int32_t visible_list[MAX_POLYGONS];
// Entries of visible_list this frame; written by cull_backfaces.
extern int32_t visible_count;

// Empties the scene: both counts 0 and every table entry zero.
void clear_scene();
