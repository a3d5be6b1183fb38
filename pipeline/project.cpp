// Perspective projection of every outline point to screen column and row.
// Each point in front of the near plane must get what
// reference::project_entry (reference/frame.cpp) gives it.
#include <cstddef>
#include <cstdint>

#include "pipeline/outline.h"
#include "pipeline/pipeline.h"
#include "scene/cpu.h"
#include "scene/lanes.h"

namespace {

constexpr int FOCAL_SHIFT = 8;  // fixed_mul(q, 256.0) is q * 256, kept to 32 bits

// fixed_div(a, z) for z <= NEAR_Z, given depth = z / 65536 (exact: a
// power-of-two scale). a / depth is the quotient a * 65536 / z rounded
// once. A quotient that is not whole lies at least 1 / |z| from every whole
// number, while rounding moves it by at most 2^-53 of its size, below
// 2^47 / |z| * 2^-53: so the rounded quotient truncates as the true one.
Fixed divide_by_depth(Fixed a, double depth) { return static_cast<Fixed>(a / depth); }

// Centre plus the offset q * 256 >> 16; the product keeps its low 32 bits,
// so points far off to the side wrap around.
int32_t screen_offset(Fixed q) { return wrap_shl(q, FOCAL_SHIFT) >> FRACTION_BITS; }

// The screen point of a view-space point with z <= NEAR_Z.
inline void project_in_front(Fixed x, Fixed y, Fixed z, int32_t& sx, int32_t& sy)
{
    double depth = z / FIXED_SCALE;
    sx = SCREEN_CENTER_X + screen_offset(divide_by_depth(x, depth));
    sy = SCREEN_CENTER_Y + screen_offset(divide_by_depth(y, depth));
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

// Four lanes of doubles.
using Reals = double __attribute__((vector_size(32)));

// Both records are six 32-bit fields: vertices are read and outline
// entries written four fields at a time.
static_assert(sizeof(Vertex) == 6 * sizeof(int32_t) && sizeof(ClipVertex) == 6 * sizeof(int32_t));
constexpr size_t RECORD_BYTES = sizeof(Vertex);

// divide_by_depth on four lanes. The doubles come by reference: 32-byte
// vectors passed by value would take the AVX calling convention in one
// clone and not in the other.
Lanes divide_lanes(Lanes a, const Reals& depth)
{
    return __builtin_convertvector(__builtin_convertvector(a, Reals) / depth, Lanes);
}

Lanes screen_lanes(Lanes q, int32_t center)
{
    Lanes shifted = reinterpret_cast<Lanes>(reinterpret_cast<UnsignedLanes>(q) << FOCAL_SHIFT);
    return (shifted >> FRACTION_BITS) + center;
}

// Vertices behind the plane are worked out as if on it, without a branch;
// nothing uses their screen points. Four vertices go at a time, read as
// their z, vx, vy, vz and written as vz, sx, sy, sz (with vx, vy copied
// ahead): whole 16-byte moves and in-register transposes, in place of a
// load or store per field. The last few vertices go one by one.
AVX2_CLONES void project_all_vertices()
{
    const auto* in = reinterpret_cast<const unsigned char*>(vertex_table);
    auto* out = reinterpret_cast<unsigned char*>(vertex_outline);
    constexpr size_t FROM = offsetof(Vertex, z), TO = offsetof(ClipVertex, z);
    int v = 0;
    for (; v + LANES <= vertex_count; v += LANES) {
        const unsigned char* from = in + v * RECORD_BYTES + FROM;
        Lanes a0 = load_lanes(from);
        Lanes a1 = load_lanes(from + RECORD_BYTES);
        Lanes a2 = load_lanes(from + 2 * RECORD_BYTES);
        Lanes a3 = load_lanes(from + 3 * RECORD_BYTES);
        Lanes zx01 = __builtin_shufflevector(a0, a1, 0, 4, 1, 5);
        Lanes zx23 = __builtin_shufflevector(a2, a3, 0, 4, 1, 5);
        Lanes yz01 = __builtin_shufflevector(a0, a1, 2, 6, 3, 7);
        Lanes yz23 = __builtin_shufflevector(a2, a3, 2, 6, 3, 7);
        Lanes x = __builtin_shufflevector(zx01, zx23, 2, 3, 6, 7);
        Lanes y = __builtin_shufflevector(yz01, yz23, 0, 1, 4, 5);
        Lanes z = __builtin_shufflevector(yz01, yz23, 2, 3, 6, 7);

        const Lanes near = {NEAR_Z, NEAR_Z, NEAR_Z, NEAR_Z};
        Lanes zc = z < near ? z : near;
        Reals depth = __builtin_convertvector(zc, Reals) / FIXED_SCALE;
        Lanes sx = screen_lanes(divide_lanes(x, depth), SCREEN_CENTER_X);
        Lanes sy = screen_lanes(divide_lanes(y, depth), SCREEN_CENTER_Y);
        Lanes sz = z >> FRACTION_BITS;

        Lanes zs01 = __builtin_shufflevector(z, sx, 0, 4, 1, 5);
        Lanes zs23 = __builtin_shufflevector(z, sx, 2, 6, 3, 7);
        Lanes ss01 = __builtin_shufflevector(sy, sz, 0, 4, 1, 5);
        Lanes ss23 = __builtin_shufflevector(sy, sz, 2, 6, 3, 7);
        unsigned char* to = out + v * RECORD_BYTES + TO;
        store_lanes(to, __builtin_shufflevector(zs01, ss01, 0, 1, 4, 5));
        store_lanes(to + RECORD_BYTES, __builtin_shufflevector(zs01, ss01, 2, 3, 6, 7));
        store_lanes(to + 2 * RECORD_BYTES, __builtin_shufflevector(zs23, ss23, 0, 1, 4, 5));
        store_lanes(to + 3 * RECORD_BYTES, __builtin_shufflevector(zs23, ss23, 2, 3, 6, 7));
        for (int k = v; k < v + LANES; k++) {
            vertex_outline[k].x = vertex_table[k].vx;
            vertex_outline[k].y = vertex_table[k].vy;
        }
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
