// One frame: every stage in its fixed order, then the pixels.
#include <cstring>

#include "display/fill.h"
#include "display/video.h"
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"
#include "platform/pc.h"

// Clipping, projection, culling and the depth keys run polygon by polygon
// in outline_polygons, which leaves every table as clip_polygons,
// project_polygons, cull_backfaces and the keys of sort_by_depth would;
// order_visible is the rest of sort_by_depth.
void render_frame()
{
    transform_vertices();
    rotate_normals();
    outline_polygons();
    order_visible();
    shade_polygons();
    draw_frame();
}

// Clear, paint far to near, and show the finished frame in one block copy.
void draw_frame()
{
    std::memset(back_buffer, 0, sizeof back_buffer);
    for (int i = 0; i < visible_count; i++)
        fill_polygon(polygon_table[visible_list[i]]);
    pc_present_frame(back_buffer);
}
