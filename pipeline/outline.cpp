// The outline pass of render_frame: clipping, projection, facing, depth
// and the shade of each polygon while its record is at hand, instead of
// one pass over the table for each. Must leave the tables as
// reference::clip_polygons, project_polygons, cull_backfaces, the depth
// keys of sort_by_depth and shade_polygons (reference/frame.cpp) do.
#include "pipeline/outline.h"

#include "pipeline/pipeline.h"

namespace {

constexpr int TRIANGLE = 3, QUADRILATERAL = 4;
// Records are taken in order but lie far apart, more than a dozen lines
// each: the lines that the pass reads and writes of the record this many
// places on (vertex indices, first outline entries, view normal) are asked
// for early.
constexpr int PREFETCH_AHEAD = 8;
// The depth key of an empty outline, as outline_depth gives it.
constexpr int32_t EMPTY_DEPTH = (DEPTH_LO_START + DEPTH_HI_START) >> 1;

// Gives p an empty outline, which faces nowhere.
bool empty_outline(Polygon& p)
{
    p.clip_count = 0;
    p.depth = EMPTY_DEPTH;
    return false;
}

// A polygon with a vertex behind the plane. With none in front its
// outline is empty, known without walking its edges; otherwise it is
// clipped and its new points projected. True when it faces the camera.
[[gnu::noinline]] bool clip_and_face(Polygon& p, bool any_in_front)
{
    if (!any_in_front)
        return empty_outline(p);
    clip_polygon(p);
    project_outline(p);
    p.depth = outline_depth(p);
    return faces_camera(p);
}

// The depth key of an outline whose points lie between depths near and
// far: sz is z >> 16, which keeps the order of z, so the nearest and
// farthest sz are those of the nearest and farthest z. Every sz lies
// inside the start values of outline_depth, which so drop out.
int32_t depth_between(Fixed near, Fixed far) { return wrap_add(far >> FRACTION_BITS, near >> FRACTION_BITS) >> 1; }

// A triangle or quadrilateral. Its outline, if it lies wholly in front of
// the plane, is its vertices, whose screen points were worked out once for
// all polygons. A triangle is taken as a quadrilateral whose last vertex
// comes twice: the copy lands in the entry after its outline, which holds
// nothing, and changes neither the nearest nor the farthest depth. So both
// go one way, and the count does not have to be guessed. True when it
// faces the camera.
bool outline_of_three_or_four(Polygon& p)
{
    const ClipVertex& a = vertex_outline[p.index[0]];
    const ClipVertex& b = vertex_outline[p.index[1]];
    const ClipVertex& c = vertex_outline[p.index[2]];
    const ClipVertex& d = vertex_outline[p.index[p.count - 1]];
    Fixed near = a.z > b.z ? a.z : b.z, far = a.z < b.z ? a.z : b.z;
    Fixed near_cd = c.z > d.z ? c.z : d.z, far_cd = c.z < d.z ? c.z : d.z;
    near = near > near_cd ? near : near_cd;
    far = far < far_cd ? far : far_cd;
    if (near > NEAR_Z)
        return clip_and_face(p, far <= NEAR_Z);
    p.clip[0] = a;
    p.clip[1] = b;
    p.clip[2] = c;
    p.clip[3] = d;
    p.clip_count = p.count;
    p.depth = depth_between(near, far);
    return runs_counter_clockwise(a, b, c);
}

// Any other polygon: the same for any count. Its vertices are copied as
// their depths are looked at; when some lie behind the plane, clipping
// writes the outline over the copies.
bool outline_of_any_count(Polygon& p)
{
    int n = p.count;
    if (n <= 0)
        return empty_outline(p);
    Fixed near = INT32_MIN, far = INT32_MAX;
    for (int j = 0; j < n; j++) {
        const ClipVertex& v = vertex_outline[p.index[j]];
        p.clip[j] = v;
        near = v.z > near ? v.z : near;
        far = v.z < far ? v.z : far;
    }
    if (near > NEAR_Z)
        return clip_and_face(p, far <= NEAR_Z);
    p.clip_count = n;
    p.depth = depth_between(near, far);
    return faces_camera(p);
}

}  // namespace

// The light and the counts are held in locals: stores into the tables
// could otherwise stand for them, and they would be read again for every
// polygon. With the light straight ahead, (0, 0, 1.0) as init_light sets
// it, the dot product is view_normal.z: a product with 0 rounds to 0 and
// one with 1.0 is exact.
void outline_polygons()
{
    project_vertices();
    const Vector3 light = light_vector;
    const bool light_ahead = light.x == 0 && light.y == 0 && light.z == FIXED_ONE;
    const int count = polygon_count;
    int n = 0;
    for (int i = 0; i < count; i++) {
        Polygon& p = polygon_table[i];
        if (i + PREFETCH_AHEAD < count) {
            const Polygon& later = polygon_table[i + PREFETCH_AHEAD];
            __builtin_prefetch(&later.index[QUADRILATERAL - 1]);
            __builtin_prefetch(&later.clip[1], 1);
            __builtin_prefetch(&later.clip[3], 1);
            __builtin_prefetch(&later.view_normal);
        }
        bool facing = static_cast<uint32_t>(p.count - TRIANGLE) <= QUADRILATERAL - TRIANGLE ? outline_of_three_or_four(p)
                                                                                            : outline_of_any_count(p);
        if (facing) {
            p.shade = light_ahead ? shade_of_dot(p, p.view_normal.z) : shade_in(p, light);
            visible_list[n++] = i;
        }
    }
    visible_count = n;
}
