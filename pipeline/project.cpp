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

namespace {

// Four lanes of 32-bit integers, and of doubles.
using Lanes = int32_t __attribute__((vector_size(16)));
using UnsignedLanes = uint32_t __attribute__((vector_size(16)));
using Reals = double __attribute__((vector_size(32)));
using RealMasks = int64_t __attribute__((vector_size(32)));
constexpr int LANES = 4;
constexpr int32_t LOW_HALF = 0xFFFF;

// divide_by_depth on four lanes, all in doubles. The remainder
// a * 65536 - q * z is formed as 65536 * (a - q * zh) - q * zl with
// z = zh * 65536 + zl: every product and difference is a whole number
// below 2^53 or a power-of-two multiple of one, so it is exact.
// The doubles come by reference: 32-byte vectors passed by value would take
// the AVX calling convention in one clone and not in the other.
Lanes divide_lanes(Lanes a, const Reals& z, const Reals& zh, const Reals& zl, const Reals& reciprocal)
{
    Reals da = __builtin_convertvector(a, Reals);
    Lanes q = __builtin_convertvector(da * reciprocal, Lanes);
    Reals dq = __builtin_convertvector(q, Reals);
    Reals r = (da - dq * zh) * FIXED_SCALE - dq * zl;
    const Reals zero = {};
    RealMasks negative = da < zero;
    Reals low = negative ? z + 1 : zero;
    Reals high = negative ? zero : -z - 1;
    // The masks are -1 where true: a remainder below the range means the
    // quotient is one too large, above it one too small.
    return q + __builtin_convertvector(r > high, Lanes) - __builtin_convertvector(r < low, Lanes);
}

Lanes screen_lanes(Lanes q, int32_t center)
{
    Lanes shifted = reinterpret_cast<Lanes>(reinterpret_cast<UnsignedLanes>(q) << FOCAL_SHIFT);
    return (shifted >> FRACTION_BITS) + center;
}

// Vertices behind the plane are worked out as if on it, without a branch;
// nothing uses their screen points. Four vertices go at a time, the last
// few one by one.
[[gnu::target_clones("avx2", "default")]] void project_all_vertices()
{
    int v = 0;
    for (; v + LANES <= vertex_count; v += LANES) {
        const Vertex* p = &vertex_table[v];
        Lanes x = {p[0].vx, p[1].vx, p[2].vx, p[3].vx};
        Lanes y = {p[0].vy, p[1].vy, p[2].vy, p[3].vy};
        Lanes z = {p[0].vz, p[1].vz, p[2].vz, p[3].vz};
        const Lanes near = {NEAR_Z, NEAR_Z, NEAR_Z, NEAR_Z};
        Lanes zc = z <= near ? z : near;
        Reals dz = __builtin_convertvector(zc, Reals);
        Reals zh = __builtin_convertvector(zc >> FRACTION_BITS, Reals);
        Reals zl = __builtin_convertvector(zc & LOW_HALF, Reals);
        Reals reciprocal = FIXED_SCALE / dz;
        Lanes sx = screen_lanes(divide_lanes(x, dz, zh, zl, reciprocal), SCREEN_CENTER_X);
        Lanes sy = screen_lanes(divide_lanes(y, dz, zh, zl, reciprocal), SCREEN_CENTER_Y);
        Lanes sz = z >> FRACTION_BITS;
        for (int k = 0; k < LANES; k++)
            vertex_outline[v + k] = {x[k], y[k], z[k], sx[k], sy[k], sz[k]};
    }
    for (; v < vertex_count; v++) {
        const Vertex& p = vertex_table[v];
        ClipVertex& o = vertex_outline[v];
        o.x = p.vx;
        o.y = p.vy;
        o.z = p.vz;
        project_in_front(p.vx, p.vy, p.vz <= NEAR_Z ? p.vz : NEAR_Z, o.sx, o.sy);
        o.sz = p.vz >> FRACTION_BITS;
    }
}

}  // namespace

void project_vertices() { project_all_vertices(); }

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
