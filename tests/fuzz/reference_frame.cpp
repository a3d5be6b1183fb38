// A plain frame written straight from the stage definitions, one value at
// a time, to hold render_frame's fast paths to: view points and normals,
// clipped and projected outlines, depth keys, facing, shades and pixels.
#include <cstring>
#include <utility>

#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/camera.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene_checks.h"

namespace checks {

namespace {

constexpr int SHADE_BYTE_MASK = 0xFF;
// Starting bounds for depth(). With no outline points they stay as they are, and the key is (65535
// - 65536) >> 1 = -1.
constexpr int32_t DEPTH_LO = 65535, DEPTH_HI = -65536;
constexpr Fixed SHADE_SCALE = 16 * FIXED_ONE;

// The reference frame's tables; rebuilt by reference_fault every frame.
Vector3 view_point[MAX_VERTICES];
// Scratch for one polygon: each clip() overwrites it, so facing(), depth() and the point
// comparison must run before the next clip().
ClipVertex outline[MAX_CLIP_VERTS];
bool expected_visible[MAX_POLYGONS];
uint8_t pixels[SCREEN_BYTES];
// Half-open column span of each row, [left, right); a row with left >= right is empty.
int32_t left[SCREEN_HEIGHT], right[SCREEN_HEIGHT];

// Pitch, then yaw, then roll. Every product is rounded separately, so regrouping the terms could
// change low bits and break the exact comparisons. With all sines 0 and cosines 1.0, (tx, ty, tz)
// becomes (tx, tz, ty).
Vector3 turn(Fixed tx, Fixed ty, Fixed tz)
{
    Fixed sp = sin_table[camera.pitch], cp = cos_table[camera.pitch];
    Fixed sy = sin_table[camera.yaw], cy = cos_table[camera.yaw];
    Fixed sr = sin_table[camera.roll], cr = cos_table[camera.roll];
    Fixed y1 = wrap_add(fixed_mul(ty, sp), fixed_mul(tz, cp));
    Fixed z1 = wrap_sub(fixed_mul(ty, cp), fixed_mul(tz, sp));
    Fixed x2 = wrap_sub(fixed_mul(tx, cy), fixed_mul(z1, sy));
    Fixed z2 = wrap_add(fixed_mul(tx, sy), fixed_mul(z1, cy));
    Fixed x3 = wrap_sub(fixed_mul(x2, cr), fixed_mul(y1, sr));
    Fixed y3 = wrap_add(fixed_mul(x2, sr), fixed_mul(y1, cr));
    return {x3, y3, z2};
}

void append(int& k, Fixed x, Fixed y, Fixed z)
{
    ClipVertex& c = outline[k++];
    c.x = x;
    c.y = y;
    c.z = z;
    c.sx = SCREEN_CENTER_X + (fixed_mul(fixed_div(x, z), FOCAL_LENGTH) >> FRACTION_BITS);
    c.sy = SCREEN_CENTER_Y + (fixed_mul(fixed_div(y, z), FOCAL_LENGTH) >> FRACTION_BITS);
    c.sz = z >> FRACTION_BITS;
}

// Called only when p and q lie on opposite sides of the plane, so the divisor is not 0. If p.z is
// NEAR_Z + 1 and q.z is NEAR_Z - 3, t is 0.25. The new point gets NEAR_Z itself, free of
// interpolation rounding.
void append_crossing(int& k, const Vector3& p, const Vector3& q)
{
    Fixed t = fixed_div(wrap_sub(NEAR_Z, p.z), wrap_sub(q.z, p.z));
    append(k, wrap_add(p.x, fixed_mul(wrap_sub(q.x, p.x), t)), wrap_add(p.y, fixed_mul(wrap_sub(q.y, p.y), t)), NEAR_Z);
}

// Walks the edges starting with the closing one, so p.count must be at least 1. A triangle with
// only vertex 0 cut off yields four points: crossing 2-0, crossing 0-1, vertex 1, vertex 2.
int clip(const Polygon& p)
{
    int k = 0;
    const Vector3* prev = &view_point[p.index[p.count - 1]];
    for (int j = 0; j < p.count; j++) {
        const Vector3* cur = &view_point[p.index[j]];
        // A point exactly on the plane is in. An edge from it to an outside point still adds a
        // crossing, with t 0, which repeats the point.
        bool prev_in = prev->z <= NEAR_Z, cur_in = cur->z <= NEAR_Z;
        if (prev_in != cur_in)
            append_crossing(k, *prev, *cur);
        if (cur_in)
            append(k, cur->x, cur->y, cur->z);
        prev = cur;
    }
    return k;
}

// Sign of the cross product of the first three points in whole pixels: (0,0), (0,10), (10,0) gives
// -100 and faces. Zero area does not face, and below three points the outline would hold stale
// entries.
bool facing(int n)
{
    if (n < 3)
        return false;
    const ClipVertex* c = outline;
    return wrap_sub(wrap_mul(wrap_sub(c[1].sx, c[0].sx), wrap_sub(c[2].sy, c[0].sy)),
                    wrap_mul(wrap_sub(c[2].sx, c[0].sx), wrap_sub(c[1].sy, c[0].sy))) < 0;
}

int32_t depth(int n)
{
    int32_t lo = DEPTH_LO, hi = DEPTH_HI;
    for (int k = 0; k < n; k++) {
        lo = outline[k].sz < lo ? outline[k].sz : lo;
        hi = outline[k].sz > hi ? outline[k].sz : hi;
    }
    return (lo + hi) >> 1;
}

// A dot of -0.25 lands 4 below base + SHADE_LEVELS; the smallest negative dot rounds down to -1,
// meeting the top level used for dot >= 0.
int32_t shade(const Polygon& p)
{
    Fixed dot = wrap_add(wrap_add(fixed_mul(p.view_normal.x, light_vector.x), fixed_mul(p.view_normal.y, light_vector.y)),
                         fixed_mul(p.view_normal.z, light_vector.z));
    int32_t base = SHADE_LEVELS * p.color;
    if (dot >= 0)
        return base + SHADE_LEVELS - 1;
    return (fixed_mul(dot, SHADE_SCALE) >> FRACTION_BITS) + SHADE_LEVELS + base;
}

// The edge walk with its 16.16 column in 64 bits, row by row.
void scan(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    // Walking from the upper end gives an edge shared by two polygons the same columns in either
    // direction.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (y0 == y1)
        return;
    // Rows above the screen are stepped over at once: first - y0 steps.
    int64_t step = (x1 - x0) * FIXED_ONE / (y1 - y0);
    // The lower end's row is left out, so edges that meet there do not both cover it.
    int64_t first = y0 < 0 ? 0 : y0, last = y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1;
    int64_t x = x0 * FIXED_ONE + (first - y0) * step;
    for (int64_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> FRACTION_BITS;
        // Clamping keeps both bounds within 0..SCREEN_WIDTH, so fill() stays inside the row.
        if (xi < left[y])
            left[y] = xi < 0 ? 0 : static_cast<int32_t>(xi);
        if (xi > right[y])
            right[y] = xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi);
    }
}

// Uses the polygon's own outline, already matched by reference_fault, because the scratch one
// holds the last polygon clipped. Needs at least one point, which facing() ensures for visible
// polygons.
void fill(const Polygon& p)
{
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        left[y] = SCREEN_WIDTH;
        right[y] = 0;
    }
    const ClipVertex* c = p.clip;
    int n = p.clip_count;
    for (int i = 0; i + 1 < n; i++)
        scan(c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
    scan(c[n - 1].sx, c[n - 1].sy, c[0].sx, c[0].sy);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = left[y]; x < right[y]; x++)
            pixels[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(p.shade & SHADE_BYTE_MASK);
}

bool same_point(const ClipVertex& a, const ClipVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.sx == b.sx && a.sy == b.sy && a.sz == b.sz;
}

std::string polygon_text(int i) { return "polygon " + std::to_string(i) + ": "; }

}  // namespace

// Compares stage by stage and returns the first difference, or "" when all agree. Call it after
// render_frame, before the camera or tables change.
std::string reference_fault()
{
    for (int i = 0; i < vertex_count; i++) {
        const Vertex& v = vertex_table[i];
        view_point[i] = turn(wrap_sub(v.x, camera.x), wrap_sub(v.y, camera.y), wrap_sub(v.z, camera.z));
        if (v.vx != view_point[i].x || v.vy != view_point[i].y || v.vz != view_point[i].z)
            return "vertex " + std::to_string(i) + ": view point differs from the plain transform";
    }
    int visible = 0;
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        Vector3 n = turn(p.normal.x, p.normal.y, p.normal.z);
        // The stored view normal points opposite to the turned one, hence the negation.
        if (p.view_normal.x != wrap_neg(n.x) || p.view_normal.y != wrap_neg(n.y) || p.view_normal.z != wrap_neg(n.z))
            return polygon_text(i) + "view normal differs from the plain turn";
        int k = clip(p);
        // Counts must agree before the points are compared pairwise.
        if (p.clip_count != k)
            return polygon_text(i) + "clip_count " + std::to_string(p.clip_count) + " instead of " + std::to_string(k);
        for (int j = 0; j < k; j++)
            if (!same_point(p.clip[j], outline[j]))
                return polygon_text(i) + "outline point " + std::to_string(j) + " differs from the plain clip and projection";
        if (p.depth != depth(k))
            return polygon_text(i) + "depth " + std::to_string(p.depth) + " instead of " + std::to_string(depth(k));
        expected_visible[i] = facing(k);
        visible += expected_visible[i];
    }
    if (visible_count != visible)
        return "visible_count " + std::to_string(visible_count) + " instead of " + std::to_string(visible);
    std::memset(pixels, 0, sizeof pixels);
    // Filling in list order matters: where polygons overlap, the later one's pixels remain.
    for (int i = 0; i < visible_count; i++) {
        int v = visible_list[i];
        if (v < 0 || v >= polygon_count || !expected_visible[v])
            return "visible_list[" + std::to_string(i) + "] = " + std::to_string(v) + " does not face the camera";
        if (polygon_table[v].shade != shade(polygon_table[v]))
            return polygon_text(v) + "shade " + std::to_string(polygon_table[v].shade) + " instead of " +
                   std::to_string(shade(polygon_table[v]));
        fill(polygon_table[v]);
    }
    for (int i = 0; i < SCREEN_BYTES; i++)
        if (back_buffer[i] != pixels[i])
            return "pixel (" + std::to_string(i % SCREEN_WIDTH) + ", " + std::to_string(i / SCREEN_WIDTH) + ") is " +
                   std::to_string(back_buffer[i]) + ", the plain fill gives " + std::to_string(pixels[i]);
    return "";
}

}  // namespace checks
