// Perspective projection of every outline point to screen column and row.
#include <cstdint>

#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

namespace {

constexpr double FIXED_SCALE = 65536.0;
constexpr int FOCAL_SHIFT = 8;  // fixed_mul(q, 256.0) is q * 256, kept to 32 bits

// fixed_div(a, z) for z <= NEAR_Z, given reciprocal = 65536.0 / z. The
// floating-point quotient lies within 2^-26 of the true one (which is
// below 2^26 in size), so its truncation is the exact one or off by one;
// the integer remainder tells which and corrects it.
Fixed divide_by_depth(Fixed a, Fixed z, double reciprocal)
{
    int64_t dividend = static_cast<int64_t>(a) * FIXED_ONE;
    int64_t q = static_cast<int64_t>(a * reciprocal);
    int64_t r = dividend - q * z;
    // The remainder of a truncating division lies in 0 .. -z - 1 for a
    // dividend of 0 or more and in z + 1 .. 0 for a negative one.
    int64_t negative = dividend >> 63;
    int64_t low = negative & (static_cast<int64_t>(z) + 1);
    int64_t high = ~negative & (-static_cast<int64_t>(z) - 1);
    q += (r < low) - (r > high);
    return static_cast<Fixed>(q);
}

// Centre plus the offset q * 256 >> 16; the product keeps its low 32 bits,
// so points far off to the side wrap around.
int32_t screen_offset(Fixed q) { return wrap_shl(q, FOCAL_SHIFT) >> FRACTION_BITS; }

// The screen point of a view-space point with z <= NEAR_Z.
inline void project_in_front(Fixed x, Fixed y, Fixed z, int32_t& sx, int32_t& sy)
{
    double reciprocal = FIXED_SCALE / z;
    sx = SCREEN_CENTER_X + screen_offset(divide_by_depth(x, z, reciprocal));
    sy = SCREEN_CENTER_Y + screen_offset(divide_by_depth(y, z, reciprocal));
}

}  // namespace

ClipVertex vertex_outline[MAX_VERTICES];

// x / z and y / z, then 256 times that, as whole pixels from the centre.
void project_point(Fixed x, Fixed y, Fixed z, int32_t& sx, int32_t& sy)
{
    if (z <= NEAR_Z) {
        project_in_front(x, y, z, sx, sy);
    } else {
        sx = SCREEN_CENTER_X + screen_offset(fixed_div(x, z));
        sy = SCREEN_CENTER_Y + screen_offset(fixed_div(y, z));
    }
}

// Vertices behind the plane are worked out as if on it, without a branch;
// nothing uses their screen points.
void project_vertices()
{
    for (int v = 0; v < vertex_count; v++) {
        const Vertex& p = vertex_table[v];
        ClipVertex& o = vertex_outline[v];
        o.x = p.vx;
        o.y = p.vy;
        o.z = p.vz;
        Fixed z = p.vz <= NEAR_Z ? p.vz : NEAR_Z;
        project_in_front(p.vx, p.vy, z, o.sx, o.sy);
        o.sz = p.vz >> FRACTION_BITS;
    }
}

void project_outline(Polygon& p)
{
    for (int k = 0; k < p.clip_count; k++) {
        ClipVertex& c = p.clip[k];
        project_point(c.x, c.y, c.z, c.sx, c.sy);
        c.sz = c.z >> FRACTION_BITS;
    }
}

void project_polygons()
{
    for (int i = 0; i < polygon_count; i++)
        project_outline(polygon_table[i]);
}
