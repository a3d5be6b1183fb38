// One frame: every stage in its fixed order, then the pixels. Must leave
// the tables, back_buffer and the edge tables as reference::render_frame
// (reference/frame.cpp) does.
#include "display/paint.h"
#include "display/video.h"
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"

// Clipping, projection, culling, the depth keys and shading run polygon
// by polygon in outline_polygons, which leaves every table as
// clip_polygons, project_polygons, cull_backfaces, the keys of
// sort_by_depth and shade_polygons would (a polygon's shade does not
// depend on where it stands in visible_list); order_visible is the rest
// of sort_by_depth.
void render_frame()
{
    transform_vertices();
    rotate_normals();
    outline_polygons();
    order_visible();
    draw_frame();
}

// Clear, paint far to near, and show the finished frame in one block copy.
// paint_frame leaves back_buffer and the edge tables as the clear and the
// fills in list order would.
void draw_frame()
{
    paint_frame();
    pc_present_frame(back_buffer);
}
