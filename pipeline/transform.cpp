// View transform: model space to view space, vertices and normals alike.
// Must equal reference::transform_vertices and reference::rotate_normals
// (reference/frame.cpp) bit for bit.
#include <cstddef>

#include "pipeline/pipeline.h"
#include "scene/camera_state.h"
#include "scene/cpu.h"
#include "scene/trig.h"

#if SKYROAM_X86_64
#include <immintrin.h>
#endif

namespace {

struct Turns {
    Fixed sin_p, cos_p, sin_y, cos_y, sin_r, cos_r;
};

// The six turning values, fetched once per stage call.
Turns fetch_turns()
{
    return {sin_table[camera.pitch], cos_table[camera.pitch], sin_table[camera.yaw],
            cos_table[camera.yaw],   sin_table[camera.roll],  cos_table[camera.roll]};
}

// Yaw about the vertical, then pitch about the view's horizontal axis (y
// and z exchanged), so the pitch looks up and down whatever the heading,
// then roll about the view axis; every product its own fixed_mul, every
// sum wrapping. With pitch 0 or yaw 0 it is exactly the turn that pitches
// first.
Vector3 turn(const Turns& t, Fixed tx, Fixed ty, Fixed tz)
{
    Fixed x2 = wrap_sub(fixed_mul(tx, t.cos_y), fixed_mul(ty, t.sin_y));
    Fixed along = wrap_add(fixed_mul(tx, t.sin_y), fixed_mul(ty, t.cos_y));
    Fixed y1 = wrap_add(fixed_mul(along, t.sin_p), fixed_mul(tz, t.cos_p));
    Fixed z2 = wrap_sub(fixed_mul(along, t.cos_p), fixed_mul(tz, t.sin_p));
    Fixed x3 = wrap_sub(fixed_mul(x2, t.cos_r), fixed_mul(y1, t.sin_r));
    Fixed y3 = wrap_add(fixed_mul(x2, t.sin_r), fixed_mul(y1, t.cos_r));
    return {x3, y3, z2};
}

// With pitch and roll 0 (sine 0, cosine 1.0: every product with them is
// exact), the first and last turns only exchange y and z: four products.
bool pitch_and_roll_zero(const Turns& t)
{
    return t.sin_p == 0 && t.cos_p == FIXED_ONE && t.sin_r == 0 && t.cos_r == FIXED_ONE;
}

// The plain loops, from vertex or polygon `first` to the end of the table:
// the whole stage without AVX2, the last few entries with it.
void transform_plain(const Turns& t, int first)
{
    const Fixed cx = camera.x, cy = camera.y, cz = camera.z;
    if (pitch_and_roll_zero(t)) {
        for (int i = first; i < vertex_count; i++) {
            Vertex& v = vertex_table[i];
            Fixed tx = wrap_sub(v.x, cx), ty = wrap_sub(v.y, cy), tz = wrap_sub(v.z, cz);
            v.vx = wrap_sub(fixed_mul(tx, t.cos_y), fixed_mul(ty, t.sin_y));
            v.vy = tz;
            v.vz = wrap_add(fixed_mul(tx, t.sin_y), fixed_mul(ty, t.cos_y));
        }
        return;
    }
    for (int i = first; i < vertex_count; i++) {
        Vertex& v = vertex_table[i];
        Vector3 r = turn(t, wrap_sub(v.x, cx), wrap_sub(v.y, cy), wrap_sub(v.z, cz));
        v.vx = r.x;
        v.vy = r.y;
        v.vz = r.z;
    }
}

void rotate_plain(const Turns& t, int first)
{
    if (pitch_and_roll_zero(t)) {
        for (int i = first; i < polygon_count; i++) {
            Polygon& p = polygon_table[i];
            Fixed nx = p.normal.x, ny = p.normal.y, nz = p.normal.z;
            p.view_normal.x = wrap_neg(wrap_sub(fixed_mul(nx, t.cos_y), fixed_mul(ny, t.sin_y)));
            p.view_normal.y = wrap_neg(nz);
            p.view_normal.z = wrap_neg(wrap_add(fixed_mul(nx, t.sin_y), fixed_mul(ny, t.cos_y)));
        }
        return;
    }
    for (int i = first; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        Vector3 r = turn(t, p.normal.x, p.normal.y, p.normal.z);
        p.view_normal = {wrap_neg(r.x), wrap_neg(r.y), wrap_neg(r.z)};
    }
}

#if SKYROAM_X86_64

// The AVX2 stages keep every value in one half of a 64-bit lane, the other
// half being don't-care: _mm256_mul_epi32 takes the low halves of two lanes
// to their full signed 64-bit product, and 32-bit sums never carry across
// halves. Vectors go between the helpers by reference only.

static_assert(sizeof(Vertex) == 6 * sizeof(Fixed), "x, y, z, vx, vy, vz back to back");
static_assert(offsetof(Polygon, view_normal) == offsetof(Polygon, normal) + sizeof(Vector3),
              "normal and view_normal are one 24-byte run");

// The turning values, each in every lane.
struct TurnLanes {
    __m256i sin_p, cos_p, sin_y, cos_y, sin_r, cos_r;
};

[[gnu::target("avx2")]] void fill_turn_lanes(TurnLanes& l, const Turns& t)
{
    l = {_mm256_set1_epi32(t.sin_p), _mm256_set1_epi32(t.cos_p), _mm256_set1_epi32(t.sin_y),
         _mm256_set1_epi32(t.cos_y), _mm256_set1_epi32(t.sin_r), _mm256_set1_epi32(t.cos_r)};
}

// fixed_mul of the low halves of a and b, 64-bit lane by lane; the result
// goes to the low half of the lane (bits 16..47 of the rounded product
// shifted down) or to the high half (shifted up).
[[gnu::target("avx2"), gnu::always_inline]] inline void fixed_mul_low(__m256i& out, const __m256i& a, const __m256i& b)
{
    out = _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epi32(a, b), _mm256_set1_epi64x(0x8000)), FRACTION_BITS);
}

[[gnu::target("avx2"), gnu::always_inline]] inline void fixed_mul_high(__m256i& out, const __m256i& a, const __m256i& b)
{
    out = _mm256_slli_epi64(_mm256_add_epi64(_mm256_mul_epi32(a, b), _mm256_set1_epi64x(0x8000)), 32 - FRACTION_BITS);
}

// turn() on four points at once, all in the low halves.
[[gnu::target("avx2"), gnu::always_inline]] inline void turn_lanes(const TurnLanes& l, const __m256i& tx, const __m256i& ty,
                                                                   const __m256i& tz, __m256i& x3, __m256i& y3, __m256i& z2)
{
    __m256i p, q;
    fixed_mul_low(p, tx, l.cos_y);
    fixed_mul_low(q, ty, l.sin_y);
    const __m256i x2 = _mm256_sub_epi32(p, q);
    fixed_mul_low(p, tx, l.sin_y);
    fixed_mul_low(q, ty, l.cos_y);
    const __m256i along = _mm256_add_epi32(p, q);
    fixed_mul_low(p, along, l.sin_p);
    fixed_mul_low(q, tz, l.cos_p);
    const __m256i y1 = _mm256_add_epi32(p, q);
    fixed_mul_low(p, along, l.cos_p);
    fixed_mul_low(q, tz, l.sin_p);
    z2 = _mm256_sub_epi32(p, q);
    fixed_mul_low(p, x2, l.cos_r);
    fixed_mul_low(q, y1, l.sin_r);
    x3 = _mm256_sub_epi32(p, q);
    fixed_mul_low(p, x2, l.sin_r);
    fixed_mul_low(q, y1, l.cos_r);
    y3 = _mm256_add_epi32(p, q);
}

// The turn of both stages with pitch and roll 0, yaw alone, on values in the low halves with
// the results in the high ones: across = x cos - y sin, along = x sin + y cos.
[[gnu::target("avx2"), gnu::always_inline]] inline void yaw_high(const TurnLanes& l, const __m256i& x, const __m256i& y,
                                                                 __m256i& across, __m256i& along)
{
    __m256i p, q;
    fixed_mul_high(p, x, l.cos_y);
    fixed_mul_high(q, y, l.sin_y);
    across = _mm256_sub_epi32(p, q);
    fixed_mul_high(p, x, l.sin_y);
    fixed_mul_high(q, y, l.cos_y);
    along = _mm256_add_epi32(p, q);
}

// Both stages read a 16-byte run (u, v, w, -) from each of four records and
// write one back from w on, (w, a, b, c): for a vertex x, y, z, vx in and
// z, vx, vy, vz out; for a polygon the normal with view_normal.x in and
// normal.z with the view normal out. w goes back as it was. Unpacked, the
// runs give (u, v) and (w, -) lanes for the records in the order 0 2 | 1 3.
[[gnu::target("avx2"), gnu::always_inline]] inline void load_runs(const char* first, std::size_t stride, __m256i& uv, __m256i& w)
{
    const __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first))),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + stride)), 1);
    const __m256i b =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 2 * stride))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 3 * stride)), 1);
    uv = _mm256_unpacklo_epi64(a, b);
    w = _mm256_unpackhi_epi64(a, b);
}

// The (w, a) and (b, c) lanes, in the same order, back to the four records.
[[gnu::target("avx2"), gnu::always_inline]] inline void store_runs(char* first, std::size_t stride, const __m256i& wa, const __m256i& bc)
{
    const std::size_t w = 2 * sizeof(Fixed);
    const __m256i r01 = _mm256_unpacklo_epi64(wa, bc), r23 = _mm256_unpackhi_epi64(wa, bc);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + w), _mm256_castsi256_si128(r01));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + stride + w), _mm256_extracti128_si256(r01, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + 2 * stride + w), _mm256_castsi256_si128(r23));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first + 3 * stride + w), _mm256_extracti128_si256(r23, 1));
}

[[gnu::target("avx2")]] void transform_avx2(const Turns& t)
{
    TurnLanes l;
    fill_turn_lanes(l, t);
    const __m256i cam_xy = _mm256_setr_epi32(camera.x, camera.y, camera.x, camera.y, camera.x, camera.y, camera.x, camera.y);
    const __m256i cam_z = _mm256_set1_epi32(camera.z);
    const int groups = vertex_count / 4;
    __m256i xy, zw;
    if (pitch_and_roll_zero(t)) {
        for (int g = 0; g < groups; g++) {
            char* first = reinterpret_cast<char*>(&vertex_table[4 * g].x);
            load_runs(first, sizeof(Vertex), xy, zw);
            const __m256i txy = _mm256_sub_epi32(xy, cam_xy);  // tx low, ty high
            const __m256i ty = _mm256_srli_epi64(txy, 32);
            __m256i vx, vz;
            yaw_high(l, txy, ty, vx, vz);
            const __m256i vy = _mm256_sub_epi32(zw, cam_z);
            store_runs(first, sizeof(Vertex), _mm256_blend_epi32(zw, vx, 0xAA), _mm256_blend_epi32(vy, vz, 0xAA));
        }
    } else {
        for (int g = 0; g < groups; g++) {
            char* first = reinterpret_cast<char*>(&vertex_table[4 * g].x);
            load_runs(first, sizeof(Vertex), xy, zw);
            const __m256i txy = _mm256_sub_epi32(xy, cam_xy);
            const __m256i ty = _mm256_srli_epi64(txy, 32);
            const __m256i tz = _mm256_sub_epi32(zw, cam_z);
            __m256i vx, vy, vz;
            turn_lanes(l, txy, ty, tz, vx, vy, vz);
            store_runs(first, sizeof(Vertex), _mm256_blend_epi32(zw, _mm256_slli_epi64(vx, 32), 0xAA),
                       _mm256_blend_epi32(vy, _mm256_slli_epi64(vz, 32), 0xAA));
        }
    }
    transform_plain(t, 4 * groups);
}

// Polygons are far apart: the lines of the ones two groups on are fetched
// while this group is worked on.
constexpr int PREFETCH_AHEAD = 8;

// Asks for the normal lines of the four polygons PREFETCH_AHEAD on from
// group g, when they are in the table.
void prefetch_normals(int g)
{
    if (4 * g + PREFETCH_AHEAD + 4 > polygon_count)
        return;
    for (int k = 0; k < 4; k++) {
        const Polygon& ahead = polygon_table[4 * g + PREFETCH_AHEAD + k];
        _mm_prefetch(reinterpret_cast<const char*>(&ahead.normal), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(&ahead.view_normal.z), _MM_HINT_T0);
    }
}

[[gnu::target("avx2")]] void rotate_avx2(const Turns& t)
{
    TurnLanes l;
    fill_turn_lanes(l, t);
    const __m256i zero = _mm256_setzero_si256();
    const int groups = polygon_count / 4;
    __m256i nxy, nz;
    if (pitch_and_roll_zero(t)) {
        for (int g = 0; g < groups; g++) {
            char* first = reinterpret_cast<char*>(&polygon_table[4 * g].normal.x);
            prefetch_normals(g);
            load_runs(first, sizeof(Polygon), nxy, nz);
            const __m256i ny = _mm256_srli_epi64(nxy, 32);
            __m256i across, along;
            yaw_high(l, nxy, ny, across, along);
            const __m256i vnx = _mm256_sub_epi32(zero, across);
            // (nz, along), negated together.
            const __m256i back = _mm256_sub_epi32(zero, _mm256_blend_epi32(nz, along, 0xAA));
            store_runs(first, sizeof(Polygon), _mm256_blend_epi32(nz, vnx, 0xAA), back);
        }
    } else {
        for (int g = 0; g < groups; g++) {
            char* first = reinterpret_cast<char*>(&polygon_table[4 * g].normal.x);
            prefetch_normals(g);
            load_runs(first, sizeof(Polygon), nxy, nz);
            const __m256i ny = _mm256_srli_epi64(nxy, 32);
            __m256i x3, y3, z2;
            turn_lanes(l, nxy, ny, nz, x3, y3, z2);
            const __m256i vnx = _mm256_slli_epi64(_mm256_sub_epi32(zero, x3), 32);
            const __m256i back = _mm256_sub_epi32(zero, _mm256_blend_epi32(y3, _mm256_slli_epi64(z2, 32), 0xAA));
            store_runs(first, sizeof(Polygon), _mm256_blend_epi32(nz, vnx, 0xAA), back);
        }
    }
    rotate_plain(t, 4 * groups);
}

#endif  // SKYROAM_X86_64

}  // namespace

void transform_vertices()
{
    const Turns t = fetch_turns();
#if SKYROAM_X86_64
    if (__builtin_cpu_supports("avx2")) {
        transform_avx2(t);
        return;
    }
#endif
    transform_plain(t, 0);
}

void rotate_normals()
{
    const Turns t = fetch_turns();
#if SKYROAM_X86_64
    if (__builtin_cpu_supports("avx2")) {
        rotate_avx2(t);
        return;
    }
#endif
    rotate_plain(t, 0);
}
