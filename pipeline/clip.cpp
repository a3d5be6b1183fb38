// Near-plane clipping: each polygon's outline in front of z = -50. Must
// equal reference::clip_polygons (reference/frame.cpp).
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

namespace {

bool inside(const Vertex& v) { return v.vz <= NEAR_Z; }

void append(Polygon& p, int& k, Fixed x, Fixed y, Fixed z)
{
    ClipVertex& c = p.clip[k++];
    c.x = x;
    c.y = y;
    c.z = z;
}

// The crossing of edge P -> Q with the plane, always measured from P.
void append_crossing(Polygon& p, int& k, const Vertex& from, const Vertex& to)
{
    Fixed t = fixed_div(wrap_sub(NEAR_Z, from.vz), wrap_sub(to.vz, from.vz));
    Fixed x = wrap_add(from.vx, fixed_mul(wrap_sub(to.vx, from.vx), t));
    Fixed y = wrap_add(from.vy, fixed_mul(wrap_sub(to.vy, from.vy), t));
    append(p, k, x, y, NEAR_Z);
}

}  // namespace

// The closing edge (last vertex to vertex 0) is treated first. An outline
// of n points needs at most n + n / 2 entries, which clip has room for.
void clip_polygon(Polygon& p)
{
    int k = 0;
    if (p.count > 0) {
        const Vertex* prev = &vertex_table[p.index[p.count - 1]];
        for (int j = 0; j < p.count; j++) {
            const Vertex* cur = &vertex_table[p.index[j]];
            bool prev_in = inside(*prev), cur_in = inside(*cur);
            if (prev_in && cur_in) {
                append(p, k, cur->vx, cur->vy, cur->vz);
            } else if (prev_in) {
                append_crossing(p, k, *prev, *cur);
            } else if (cur_in) {
                append_crossing(p, k, *prev, *cur);
                append(p, k, cur->vx, cur->vy, cur->vz);
            }
            prev = cur;
        }
    }
    p.clip_count = k;
}

void clip_polygons()
{
    for (int i = 0; i < polygon_count; i++)
        clip_polygon(polygon_table[i]);
}
