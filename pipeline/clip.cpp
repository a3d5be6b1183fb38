// Near-plane clipping: each polygon's outline in front of z = -50.
#include "pipeline/clip_source.h"
#include "pipeline/pipeline.h"

uint16_t clip_source[MAX_POLYGONS][MAX_CLIP_VERTS];

namespace {

bool inside(const Vertex& v) { return v.vz <= NEAR_Z; }

void append_vertex(Polygon& p, uint16_t* source, int& k, const Vertex& v, int32_t vertex)
{
    ClipVertex& c = p.clip[k];
    c.x = v.vx;
    c.y = v.vy;
    c.z = v.vz;
    source[k++] = static_cast<uint16_t>(vertex + 1);
}

// The crossing of edge P -> Q with the plane, always measured from P.
void append_crossing(Polygon& p, uint16_t* source, int& k, const Vertex& from, const Vertex& to)
{
    Fixed t = fixed_div(wrap_sub(NEAR_Z, from.vz), wrap_sub(to.vz, from.vz));
    ClipVertex& c = p.clip[k];
    c.x = wrap_add(from.vx, fixed_mul(wrap_sub(to.vx, from.vx), t));
    c.y = wrap_add(from.vy, fixed_mul(wrap_sub(to.vy, from.vy), t));
    c.z = NEAR_Z;
    source[k++] = 0;
}

}  // namespace

// The closing edge (last vertex to vertex 0) is treated first. An outline
// of n points needs at most n + n / 2 entries, which clip has room for.
// Most polygons lie wholly in front of the plane or wholly behind it: a
// first look at their points settles those without the edge cases.
void clip_polygons()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        uint16_t* source = clip_source[i];
        int n = p.count;
        int in = 0;
        for (int j = 0; j < n; j++)
            in += inside(vertex_table[p.index[j]]);
        int k = 0;
        if (in == n) {
            for (int j = 0; j < n; j++)
                append_vertex(p, source, k, vertex_table[p.index[j]], p.index[j]);
        } else if (in > 0) {
            const Vertex* prev = &vertex_table[p.index[n - 1]];
            for (int j = 0; j < n; j++) {
                const Vertex* cur = &vertex_table[p.index[j]];
                bool prev_in = inside(*prev), cur_in = inside(*cur);
                if (prev_in && cur_in) {
                    append_vertex(p, source, k, *cur, p.index[j]);
                } else if (prev_in) {
                    append_crossing(p, source, k, *prev, *cur);
                } else if (cur_in) {
                    append_crossing(p, source, k, *prev, *cur);
                    append_vertex(p, source, k, *cur, p.index[j]);
                }
                prev = cur;
            }
        }
        p.clip_count = k;
    }
}
