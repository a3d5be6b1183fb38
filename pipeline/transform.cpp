// View transform: model space to view space, vertices and normals alike.
#include "app/camera.h"
#include "pipeline/pipeline.h"
#include "scene/trig.h"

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

// Pitch about x (y and z exchanged), yaw about y, roll about z; every
// product its own fixed_mul, every sum wrapping.
Vector3 turn(const Turns& t, Fixed tx, Fixed ty, Fixed tz)
{
    Fixed y1 = wrap_add(fixed_mul(ty, t.sin_p), fixed_mul(tz, t.cos_p));
    Fixed z1 = wrap_sub(fixed_mul(ty, t.cos_p), fixed_mul(tz, t.sin_p));
    Fixed x2 = wrap_sub(fixed_mul(tx, t.cos_y), fixed_mul(z1, t.sin_y));
    Fixed z2 = wrap_add(fixed_mul(tx, t.sin_y), fixed_mul(z1, t.cos_y));
    Fixed x3 = wrap_sub(fixed_mul(x2, t.cos_r), fixed_mul(y1, t.sin_r));
    Fixed y3 = wrap_add(fixed_mul(x2, t.sin_r), fixed_mul(y1, t.cos_r));
    return {x3, y3, z2};
}

// With pitch and roll 0 (sine 0, cosine 1.0: every product with them is
// exact), the first and last turns only exchange y and z: four products.
bool level(const Turns& t)
{
    return t.sin_p == 0 && t.cos_p == FIXED_ONE && t.sin_r == 0 && t.cos_r == FIXED_ONE;
}

// Both stages come in an AVX2 clone chosen at run time; the clones are
// internal so every compiler names them alike.
[[gnu::target_clones("avx2", "default")]] void transform_all_vertices()
{
    const Turns t = fetch_turns();
    const Fixed cx = camera.x, cy = camera.y, cz = camera.z;
    if (level(t)) {
        for (int i = 0; i < vertex_count; i++) {
            Vertex& v = vertex_table[i];
            Fixed tx = wrap_sub(v.x, cx), ty = wrap_sub(v.y, cy), tz = wrap_sub(v.z, cz);
            v.vx = wrap_sub(fixed_mul(tx, t.cos_y), fixed_mul(ty, t.sin_y));
            v.vy = tz;
            v.vz = wrap_add(fixed_mul(tx, t.sin_y), fixed_mul(ty, t.cos_y));
        }
        return;
    }
    for (int i = 0; i < vertex_count; i++) {
        Vertex& v = vertex_table[i];
        Vector3 r = turn(t, wrap_sub(v.x, cx), wrap_sub(v.y, cy), wrap_sub(v.z, cz));
        v.vx = r.x;
        v.vy = r.y;
        v.vz = r.z;
    }
}

[[gnu::target_clones("avx2", "default")]] void rotate_all_normals()
{
    const Turns t = fetch_turns();
    if (level(t)) {
        for (int i = 0; i < polygon_count; i++) {
            Polygon& p = polygon_table[i];
            Fixed nx = p.normal.x, ny = p.normal.y, nz = p.normal.z;
            p.view_normal.x = wrap_neg(wrap_sub(fixed_mul(nx, t.cos_y), fixed_mul(ny, t.sin_y)));
            p.view_normal.y = wrap_neg(nz);
            p.view_normal.z = wrap_neg(wrap_add(fixed_mul(nx, t.sin_y), fixed_mul(ny, t.cos_y)));
        }
        return;
    }
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        Vector3 r = turn(t, p.normal.x, p.normal.y, p.normal.z);
        p.view_normal = {wrap_neg(r.x), wrap_neg(r.y), wrap_neg(r.z)};
    }
}

}  // namespace

void transform_vertices() { transform_all_vertices(); }

void rotate_normals() { rotate_all_normals(); }
