// The outline pass of render_frame: clipping, projection, facing, depth
// and the shade of each polygon while its record is at hand, instead of
// one pass over the table for each.
#include "pipeline/outline.h"

#include "pipeline/pipeline.h"

namespace {

// The outline of a polygon wholly in front of the plane is its vertices;
// their screen points were worked out once for all polygons.
void take_vertices(Polygon& p)
{
    int32_t lo = DEPTH_LO_START, hi = DEPTH_HI_START;
    for (int j = 0; j < p.count; j++) {
        const ClipVertex& c = vertex_outline[p.index[j]];
        p.clip[j] = c;
        lo = c.sz < lo ? c.sz : lo;
        hi = c.sz > hi ? c.sz : hi;
    }
    p.clip_count = p.count > 0 ? p.count : 0;
    p.depth = wrap_add(lo, hi) >> 1;
}

bool wholly_in_front(const Polygon& p)
{
    bool in = true;
    for (int j = 0; j < p.count; j++)
        in &= vertex_outline[p.index[j]].z <= NEAR_Z;
    return in;
}

}  // namespace

void outline_polygons()
{
    project_vertices();
    visible_count = 0;
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        if (wholly_in_front(p)) {
            take_vertices(p);
        } else {
            clip_polygon(p);
            project_outline(p);
            p.depth = outline_depth(p);
        }
        if (faces_camera(p)) {
            visible_list[visible_count++] = i;
            shade_polygon(p);
        }
    }
}
