// The outline pass of render_frame: clipping, projection, facing, depth
// and the shade of each polygon while its record is at hand, instead of
// one pass over the table for each.
#include "pipeline/outline.h"

#include "pipeline/pipeline.h"

namespace {

// The outline of a polygon wholly in front of the plane is its vertices;
// their screen points were worked out once for all polygons. N is the
// vertex count, or 0 for any count: triangles and quadrilaterals, most of
// a model, go without a loop whose end would have to be guessed.
template <int N>
bool take_vertices(Polygon& p)
{
    int n = N ? N : p.count;
    bool in = true;
    for (int j = 0; j < n; j++)
        in &= vertex_outline[p.index[j]].z <= NEAR_Z;
    if (!in)
        return false;
    int32_t lo = DEPTH_LO_START, hi = DEPTH_HI_START;
    for (int j = 0; j < n; j++) {
        const ClipVertex& c = vertex_outline[p.index[j]];
        p.clip[j] = c;
        lo = c.sz < lo ? c.sz : lo;
        hi = c.sz > hi ? c.sz : hi;
    }
    p.clip_count = n > 0 ? n : 0;
    p.depth = wrap_add(lo, hi) >> 1;
    return true;
}

bool take_vertices_of(Polygon& p)
{
    constexpr int TRIANGLE = 3, QUADRILATERAL = 4;
    if (p.count == QUADRILATERAL)
        return take_vertices<QUADRILATERAL>(p);
    if (p.count == TRIANGLE)
        return take_vertices<TRIANGLE>(p);
    return take_vertices<0>(p);
}

}  // namespace

void outline_polygons()
{
    project_vertices();
    visible_count = 0;
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        if (!take_vertices_of(p)) {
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
