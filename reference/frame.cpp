// The plain frame: each stage as its definition reads. Nothing here is
// made fast; where the engine has a choice to make (the walk of an edge in
// 64 bits, the order of equal depths) this makes the engine's.
#include "reference/frame.h"

#include <algorithm>
#include <cstring>

#include "display/fill.h"
#include "pipeline/pipeline.h"
#include "scene/trig.h"

namespace reference {

Vertex vertex_table[MAX_VERTICES];
int32_t vertex_count;
Polygon polygon_table[MAX_POLYGONS];
int32_t polygon_count;
int32_t visible_list[MAX_POLYGONS];
int32_t visible_count;
uint8_t back_buffer[SCREEN_BYTES];
int32_t edge_left[SCREEN_HEIGHT];
int32_t edge_right[SCREEN_HEIGHT];

void copy_scene()
{
    std::memcpy(vertex_table, ::vertex_table, sizeof vertex_table);
    vertex_count = ::vertex_count;
    std::memcpy(polygon_table, ::polygon_table, sizeof polygon_table);
    polygon_count = ::polygon_count;
    std::memcpy(visible_list, ::visible_list, sizeof visible_list);
    visible_count = ::visible_count;
    std::memcpy(edge_left, ::edge_left, sizeof edge_left);
    std::memcpy(edge_right, ::edge_right, sizeof edge_right);
}

Vector3 turn(const Camera& c, Fixed x, Fixed y, Fixed z)
{
    const Fixed sin_p = sin_table[c.pitch], cos_p = cos_table[c.pitch];
    const Fixed sin_y = sin_table[c.yaw], cos_y = cos_table[c.yaw];
    const Fixed sin_r = sin_table[c.roll], cos_r = cos_table[c.roll];
    // Yaw about the vertical, then pitch about the view's horizontal axis.
    const Fixed x2 = wrap_sub(fixed_mul(x, cos_y), fixed_mul(y, sin_y));
    const Fixed along = wrap_add(fixed_mul(x, sin_y), fixed_mul(y, cos_y));
    const Fixed y1 = wrap_add(fixed_mul(along, sin_p), fixed_mul(z, cos_p));
    const Fixed z2 = wrap_sub(fixed_mul(along, cos_p), fixed_mul(z, sin_p));
    const Fixed x3 = wrap_sub(fixed_mul(x2, cos_r), fixed_mul(y1, sin_r));
    const Fixed y3 = wrap_add(fixed_mul(x2, sin_r), fixed_mul(y1, cos_r));
    return {x3, y3, z2};
}

void transform_vertices()
{
    for (int i = 0; i < vertex_count; i++) {
        Vertex& v = vertex_table[i];
        Vector3 view = turn(camera, wrap_sub(v.x, camera.x), wrap_sub(v.y, camera.y), wrap_sub(v.z, camera.z));
        v.vx = view.x;
        v.vy = view.y;
        v.vz = view.z;
    }
}

void rotate_normals()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        Vector3 turned = turn(camera, p.normal.x, p.normal.y, p.normal.z);
        p.view_normal = {wrap_neg(turned.x), wrap_neg(turned.y), wrap_neg(turned.z)};
    }
}

namespace {

bool inside(const Vertex& v) { return v.vz <= NEAR_Z; }

void append(Polygon& p, Fixed x, Fixed y, Fixed z)
{
    ClipVertex& c = p.clip[p.clip_count++];
    c.x = x;
    c.y = y;
    c.z = z;
}

// The crossing of the edge from P to Q with the near plane, measured from P.
void append_crossing(Polygon& p, const Vertex& from, const Vertex& to)
{
    Fixed t = fixed_div(wrap_sub(NEAR_Z, from.vz), wrap_sub(to.vz, from.vz));
    append(p, wrap_add(from.vx, fixed_mul(wrap_sub(to.vx, from.vx), t)),
           wrap_add(from.vy, fixed_mul(wrap_sub(to.vy, from.vy), t)), NEAR_Z);
}

}  // namespace

// The first edge is the closing one, from the last vertex to vertex 0.
void clip_polygons()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        p.clip_count = 0;
        if (p.count <= 0)
            continue;
        const Vertex* prev = &vertex_table[p.index[p.count - 1]];
        for (int j = 0; j < p.count; j++) {
            const Vertex* cur = &vertex_table[p.index[j]];
            if (inside(*prev) && inside(*cur)) {
                append(p, cur->vx, cur->vy, cur->vz);
            } else if (inside(*prev)) {
                append_crossing(p, *prev, *cur);
            } else if (inside(*cur)) {
                append_crossing(p, *prev, *cur);
                append(p, cur->vx, cur->vy, cur->vz);
            }
            prev = cur;
        }
    }
}

void project_entry(ClipVertex& c)
{
    c.sx = SCREEN_CENTER_X + (fixed_mul(fixed_div(c.x, c.z), FOCAL_LENGTH) >> FRACTION_BITS);
    c.sy = SCREEN_CENTER_Y + (fixed_mul(fixed_div(c.y, c.z), FOCAL_LENGTH) >> FRACTION_BITS);
    c.sz = c.z >> FRACTION_BITS;
}

void project_polygons()
{
    for (int i = 0; i < polygon_count; i++)
        for (int k = 0; k < polygon_table[i].clip_count; k++)
            project_entry(polygon_table[i].clip[k]);
}

void cull_backfaces()
{
    visible_count = 0;
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        if (p.clip_count < FACING_POINTS)
            continue;
        const ClipVertex &a = p.clip[0], &b = p.clip[1], &c = p.clip[2];
        int32_t cross = wrap_sub(wrap_mul(wrap_sub(b.sx, a.sx), wrap_sub(c.sy, a.sy)),
                                 wrap_mul(wrap_sub(c.sx, a.sx), wrap_sub(b.sy, a.sy)));
        if (cross < 0)
            visible_list[visible_count++] = i;
    }
}

int compare_depth(const void* a, const void* b)
{
    int32_t da = polygon_table[*static_cast<const int32_t*>(a)].depth;
    int32_t db = polygon_table[*static_cast<const int32_t*>(b)].depth;
    return da < db ? -1 : (da > db ? 1 : 0);
}

void order_visible()
{
    std::stable_sort(visible_list, visible_list + visible_count,
                     [](int32_t a, int32_t b) { return compare_depth(&a, &b) < 0; });
}

// The key is the midpoint of the nearest and the farthest outline depth,
// rounded down; an empty outline gets -1.
void sort_by_depth()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        int32_t lo = DEPTH_LO_START, hi = DEPTH_HI_START;
        for (int k = 0; k < p.clip_count; k++) {
            lo = std::min(lo, p.clip[k].sz);
            hi = std::max(hi, p.clip[k].sz);
        }
        p.depth = wrap_add(lo, hi) >> 1;
    }
    order_visible();
}

// Sixteen bands of the dot product with the light, brightest at -1.0; the
// sign test in double precision gives a polygon turned at right angles or
// away the darkest shade.
void shade_polygons()
{
    for (int i = 0; i < visible_count; i++) {
        Polygon& p = polygon_table[visible_list[i]];
        Fixed dot = wrap_add(wrap_add(fixed_mul(p.view_normal.x, light_vector.x), fixed_mul(p.view_normal.y, light_vector.y)),
                             fixed_mul(p.view_normal.z, light_vector.z));
        int32_t ramp = wrap_mul(SHADE_LEVELS, p.color);
        p.shade = wrap_add(wrap_add(fixed_mul(dot, SHADE_SCALE) >> FRACTION_BITS, SHADE_LEVELS), ramp);
        if (static_cast<double>(dot) * (1.0 / FIXED_SCALE) >= 0.0)
            p.shade = wrap_add(ramp, DARKEST_SHADE);
    }
}

// The column and its step are 16.16 values in 64 bits, so that an edge whose
// ends lie far off the screen still crosses every row at its column. The
// rows above the screen are stepped over in one multiplication, which gives
// the column that adding the step once a row would.
void scan_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const int64_t first = std::max(y0, 0), last = std::min(y1, SCREEN_HEIGHT);
    if (first >= last)
        return;
    const int64_t step = (static_cast<int64_t>(x1) - x0) * FIXED_ONE / (static_cast<int64_t>(y1) - y0);
    int64_t x = static_cast<int64_t>(x0) * FIXED_ONE + (first - y0) * step;
    for (int64_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> FRACTION_BITS;
        if (xi < edge_left[y])
            edge_left[y] = static_cast<int32_t>(std::max<int64_t>(xi, 0));
        if (xi > edge_right[y])
            edge_right[y] = static_cast<int32_t>(std::min<int64_t>(xi, SCREEN_WIDTH));
    }
}

// Half-open both ways: rows from the top up to the bottom, columns from the
// left crossing up to the right one.
void fill_polygon(const Polygon& polygon)
{
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        edge_left[y] = SCREEN_WIDTH;
        edge_right[y] = 0;
    }
    const ClipVertex* c = polygon.clip;
    for (int i = 0; i < polygon.clip_count - 1; i++)
        scan_edge(c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
    int last = polygon.clip_count > 0 ? polygon.clip_count - 1 : 0;
    scan_edge(c[last].sx, c[last].sy, c[0].sx, c[0].sy);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        if (edge_left[y] < edge_right[y])
            std::memset(back_buffer + y * SCREEN_WIDTH + edge_left[y], polygon.shade & SHADE_BYTE_MASK,
                        static_cast<size_t>(edge_right[y] - edge_left[y]));
}

void draw_frame()
{
    std::memset(back_buffer, 0, sizeof back_buffer);
    for (int i = 0; i < visible_count; i++)
        reference::fill_polygon(polygon_table[visible_list[i]]);  // not the engine's, which takes a Polygon too
}

void render_frame()
{
    copy_scene();
    transform_vertices();
    rotate_normals();
    clip_polygons();
    project_polygons();
    cull_backfaces();
    sort_by_depth();
    shade_polygons();
    draw_frame();
}

}  // namespace reference
