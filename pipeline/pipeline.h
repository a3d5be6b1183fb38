// The frame pipeline: the per-frame stages in the order render_frame runs
// them, and the start-up work on normals and light that ready_scene runs.
#pragma once

#include "scene/fixed.h"
#include "scene/tables.h"

constexpr Fixed NEAR_Z = -50 * FIXED_ONE;         // near plane; a point survives at z <= NEAR_Z
constexpr Fixed FOCAL_LENGTH = 256 * FIXED_ONE;   // 256.0
constexpr int32_t SCREEN_CENTER_X = 160;
constexpr int32_t SCREEN_CENTER_Y = 120;          // 20 rows below the middle
constexpr int SHADE_LEVELS = 16;
constexpr int DARKEST_SHADE = SHADE_LEVELS - 1;
constexpr Fixed SHADE_SCALE = 16 * FIXED_ONE;     // 16.0: a dot product to its shade band
constexpr int FACING_POINTS = 3;                  // outline entries the facing test reads
// Where the nearest and farthest outline depth of the depth key start.
constexpr int32_t DEPTH_LO_START = 65535;
constexpr int32_t DEPTH_HI_START = -65536;

// The light direction in view space, (0, 0, 1.0); written by init_light.
extern Vector3 light_vector;

void transform_vertices();
void rotate_normals();
void clip_polygons();
void project_polygons();
void cull_backfaces();
void sort_by_depth();
void compute_face_normals();
void init_light();
void shade_polygons();
void render_frame();
void draw_frame();

// Readies the scene just loaded for its frames: the row table, the angle
// tables, the face normals and the light (ready_scene.cpp). Run once the
// scene tables are filled, before the first frame.
void ready_scene();
