// One frame: every stage in its fixed order, then the pixels.
#include <cstring>

#include "display/fill.h"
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

// The last polygon is filled with fill_polygon, so the edge tables end
// the frame as its fill defines them; the ones before only need their
// pixels.
void paint_visible()
{
    for (int i = 0; i + 1 < visible_count; i++)
        paint_polygon(polygon_table[visible_list[i]]);
    if (visible_count > 0)
        fill_polygon(polygon_table[visible_list[visible_count - 1]]);
}

// Clear, paint far to near, and show the finished frame in one block copy.
void draw_frame()
{
    std::memset(back_buffer, 0, sizeof back_buffer);
    paint_visible();
    pc_present_frame(back_buffer);
}
