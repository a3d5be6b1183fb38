// The whole frame written plainly from the stage definitions: every stage
// over the whole table, one value at a time, every row of the screen. The
// place to start reading: each fast path of the engine must give, bit for
// bit, what the function here that its opening comment names gives, and
// the tests, the golden flights and the frame fuzzer hold it to that.
//
// The plain frame keeps tables of its own. copy_scene takes the engine's
// tables as they stand; the stages then rewrite the per-frame fields of the
// copies from the engine's camera, angle tables and light, exactly as the
// engine's stages of the same names rewrite the engine's.
#pragma once

#include <cstdint>

#include "display/video.h"
#include "scene/camera_state.h"
#include "scene/tables.h"

namespace reference {

// The plain frame's copies of the scene tables; taken by copy_scene, their
// per-frame fields rewritten by the stages below.
extern Vertex vertex_table[MAX_VERTICES];
extern int32_t vertex_count;
extern Polygon polygon_table[MAX_POLYGONS];
extern int32_t polygon_count;
extern int32_t visible_list[MAX_POLYGONS];
extern int32_t visible_count;
// The plain frame's pixels; written by draw_frame and fill_polygon.
extern uint8_t back_buffer[SCREEN_BYTES];
// The row tables of the plain fill, as the last fill_polygon left them;
// copied by copy_scene, written by fill_polygon.
extern int32_t edge_left[SCREEN_HEIGHT];
extern int32_t edge_right[SCREEN_HEIGHT];

// Copies the engine's scene tables, visible list and edge tables.
void copy_scene();

// Yaw about the vertical, pitch about the view's horizontal axis (y and z
// exchanged), roll about the view axis of camera c, applied to a point or
// direction; every product its own fixed_mul.
Vector3 turn(const Camera& c, Fixed x, Fixed y, Fixed z);

// View transform: vx, vy, vz of every vertex for the camera.
void transform_vertices();
// view_normal of every polygon: its normal turned and negated.
void rotate_normals();
// Each polygon's outline: the part in front of the near plane z = -50.
void clip_polygons();
// sx, sy, sz of one outline entry from its x, y, z.
void project_entry(ClipVertex& c);
// sx, sy, sz of every outline entry of every polygon.
void project_polygons();
// visible_list: the polygons whose first three outline entries run
// counter-clockwise on the screen, in index order.
void cull_backfaces();
// -1, 0 or 1 as the depth of the polygon a names is smaller than, equal to
// or larger than that of the polygon b names.
int compare_depth(const void* a, const void* b);
// visible_list sorted by increasing depth, compare_depth deciding; polygons
// of equal depth keep the order culling listed them in, the order this
// program gives them.
void order_visible();
// The depth key of every polygon, then order_visible: far to near.
void sort_by_depth();
// shade of every polygon in visible_list, from its view normal and the light.
void shade_polygons();
// Records the crossings of the edge from (x0, y0) to (x1, y1) in the edge
// tables, for the rows of the screen it walks.
void scan_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Fills the polygon's outline in the low 8 bits of its shade: the edge
// tables reset, every edge walked, one span per row.
void fill_polygon(const Polygon& polygon);
// back_buffer cleared, then every polygon of visible_list filled in order.
void draw_frame();
// copy_scene, then every stage in the order of the frame: what render_frame
// must leave in the engine's tables, edge tables and back_buffer.
void render_frame();

}  // namespace reference
