// The per-frame stages on small hand-made tables (transform, clip,
// projection, culling, depth order and shading), and their fast paths
// against the plain frame of reference/ on random input that reaches
// every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"
#include "reference/frame.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "tests/scene/records.h"

namespace {

constexpr Fixed F(double v) { return static_cast<Fixed>(v * 65536.0); }

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_scene();
        build_trig_tables();
        build_row_table();
        init_camera();
    }
    // A polygon over the given vertex indices.
    Polygon& add_polygon(std::initializer_list<int32_t> indices, int32_t color = 1)
    {
        Polygon& p = polygon_table[polygon_count++];
        p.count = 0;
        for (int32_t i : indices)
            p.index[p.count++] = i;
        p.color = color;
        return p;
    }
    // A vertex already in view space.
    int32_t add_view_vertex(Fixed x, Fixed y, Fixed z)
    {
        Vertex& v = vertex_table[vertex_count];
        v.vx = x;
        v.vy = y;
        v.vz = z;
        return vertex_count++;
    }
    void expect_clip(const Polygon& p, std::vector<std::array<Fixed, 3>> expected)
    {
        ASSERT_EQ(p.clip_count, static_cast<int32_t>(expected.size()));
        for (size_t k = 0; k < expected.size(); k++) {
            EXPECT_EQ(p.clip[k].x, expected[k][0]) << "entry " << k;
            EXPECT_EQ(p.clip[k].y, expected[k][1]) << "entry " << k;
            EXPECT_EQ(p.clip[k].z, expected[k][2]) << "entry " << k;
        }
    }
};

TEST_F(Pipeline, TransformFromTheStartStateAndAQuarterTurn)
{
    vertex_table[0] = {F(10), F(0), F(5), 0, 0, 0};
    vertex_table[1] = {F(3), F(-32768), F(0), 0, 0, 0};
    vertex_count = 2;
    transform_vertices();
    EXPECT_EQ(vertex_table[0].vx, F(10));
    EXPECT_EQ(vertex_table[0].vy, F(5));
    EXPECT_EQ(vertex_table[0].vz, F(-1024));
    EXPECT_EQ(vertex_table[1].vz, F(31744));  // -33792 wraps: behind the camera, without error

    camera.yaw = 256;
    transform_vertices();
    EXPECT_EQ(vertex_table[0].vx, F(1024));
    EXPECT_EQ(vertex_table[0].vy, F(5));
    EXPECT_EQ(vertex_table[0].vz, F(10));
}

TEST_F(Pipeline, NormalsAreTurnedAndNegated)
{
    struct Case {
        Vector3 normal, view;
    };
    const Case cases[] = {
        {{0, 0, F(1)}, {0, F(-1), 0}},
        {{0, F(1), 0}, {0, 0, F(-1)}},
        {{F(1), 0, 0}, {F(-1), 0, 0}},
    };
    for (const Case& c : cases) {
        polygon_count = 1;
        polygon_table[0].normal = c.normal;
        rotate_normals();
        EXPECT_EQ(polygon_table[0].view_normal.x, c.view.x);
        EXPECT_EQ(polygon_table[0].view_normal.y, c.view.y);
        EXPECT_EQ(polygon_table[0].view_normal.z, c.view.z);
    }
}

// Random tables of every length up to a few dozen (and the full ones) under
// random cameras, level and tilted: every value of the 32-bit range, the
// extremes, and points and cameras near +-32767.0 where differences wrap.
// Entries past the counts and the model-space fields stay as they were.
TEST_F(Pipeline, TransformAndNormalsMatchThePlainTurnForAnyInput)
{
    std::mt19937 rng(20240611);
    const Fixed edges[] = {std::numeric_limits<Fixed>::min(), std::numeric_limits<Fixed>::max(), 0, 1, -1, 0x8000, -0x8000,
                           FIXED_ONE, -FIXED_ONE, F(32767), F(-32767), F(-32768), F(32767) + 0xFFFF};
    auto any = [&]() -> Fixed {
        switch (rng() % 4) {
        case 0: return static_cast<Fixed>(rng());
        case 1: return edges[rng() % std::size(edges)];
        case 2: return wrap_add(edges[rng() % std::size(edges)], static_cast<Fixed>(rng() % 0x40000) - 0x20000);
        default: return static_cast<Fixed>(rng() % 0x1000000) - 0x800000;  // within 128 units
        }
    };
    const Fixed SENTINEL = 0x5A5A5A5A;
    for (int trial = 0; trial < 400; trial++) {
        const bool tilted = trial % 2;
        camera = {any(), any(), any(), tilted ? static_cast<Angle>(rng() % ANGLE_STEPS) : 0,
                  static_cast<Angle>(rng() % ANGLE_STEPS), tilted ? static_cast<Angle>(rng() % ANGLE_STEPS) : 0};
        if (trial % 100 == 99)
            camera.yaw = static_cast<Angle>(trial / 100 * 256);
        const int count = trial < 8 ? MAX_VERTICES - trial % 4 : static_cast<int>(rng() % 40);
        vertex_count = count;
        polygon_count = count;
        const int stop = std::min(count + 5, MAX_VERTICES);
        for (int i = 0; i < stop; i++) {
            vertex_table[i] = {any(), any(), any(), SENTINEL, SENTINEL, SENTINEL};
            polygon_table[i].normal = {any(), any(), any()};
            polygon_table[i].view_normal = {SENTINEL, SENTINEL, SENTINEL};
        }
        std::vector<Vertex> model(vertex_table, vertex_table + stop);
        std::vector<Vector3> normals;
        for (int i = 0; i < stop; i++)
            normals.push_back(polygon_table[i].normal);
        transform_vertices();
        rotate_normals();
        for (int i = 0; i < stop; i++) {
            const Vertex& v = vertex_table[i];
            const Polygon& p = polygon_table[i];
            const Vertex& m = model[i];
            const Vector3& n = normals[i];
            Vector3 view{SENTINEL, SENTINEL, SENTINEL}, turned = view;
            if (i < count) {
                view = reference::turn(camera, wrap_sub(m.x, camera.x), wrap_sub(m.y, camera.y), wrap_sub(m.z, camera.z));
                Vector3 r = reference::turn(camera, n.x, n.y, n.z);
                turned = {wrap_neg(r.x), wrap_neg(r.y), wrap_neg(r.z)};
            }
            ASSERT_EQ(v, (Vertex{m.x, m.y, m.z, view.x, view.y, view.z}))
                << "trial " << trial << ", vertex " << i << " of " << count;
            ASSERT_EQ(p.normal, n) << "trial " << trial << ", polygon " << i << " of " << count;
            ASSERT_EQ(p.view_normal, turned) << "trial " << trial << ", polygon " << i << " of " << count;
        }
    }
}

TEST_F(Pipeline, ClipsTheTriangleFromTheEarlierVertex)
{
    int32_t u = add_view_vertex(0, 0, F(-100)), v = add_view_vertex(F(10), 0, 0), w = add_view_vertex(0, F(10), F(-100));
    Polygon& uvw = add_polygon({u, v, w});
    Polygon& vwu = add_polygon({v, w, u});
    clip_polygons();
    const std::array<Fixed, 3> U{0, 0, F(-100)}, W{0, F(10), F(-100)}, UV{F(5), 0, NEAR_Z}, VW{F(5), F(5), NEAR_Z};
    expect_clip(uvw, {U, UV, VW, W});
    expect_clip(vwu, {UV, VW, W, U});
}

TEST_F(Pipeline, ClipsEdgeCasesOfCountAndPlane)
{
    int32_t in = add_view_vertex(F(1), F(2), F(-60)), out = add_view_vertex(F(3), F(4), F(-10));
    int32_t on = add_view_vertex(F(7), F(8), NEAR_Z), far = add_view_vertex(F(9), F(9), F(-500));
    Polygon& none = add_polygon({});
    Polygon& single_in = add_polygon({in});
    Polygon& single_out = add_polygon({out});
    Polygon& pair = add_polygon({in, out});
    Polygon& all_out = add_polygon({out, out, out});
    Polygon& on_then_out = add_polygon({far, on, out});
    all_out.clip_count = 99;
    clip_polygons();
    EXPECT_EQ(none.clip_count, 0);
    expect_clip(single_in, {{F(1), F(2), F(-60)}});
    EXPECT_EQ(single_out.clip_count, 0);
    ASSERT_EQ(pair.clip_count, 3);  // crossing from the outside end, the inside vertex, crossing from the inside end
    EXPECT_EQ(pair.clip[0].z, NEAR_Z);
    EXPECT_EQ(pair.clip[1].x, F(1));
    EXPECT_EQ(pair.clip[2].z, NEAR_Z);
    EXPECT_EQ(all_out.clip_count, 0);
    // A vertex on the plane counts as inside and appears twice: as itself and as the t = 0 crossing.
    const std::array<Fixed, 3> FAR{F(9), F(9), F(-500)}, ON{F(7), F(8), NEAR_Z};
    ASSERT_EQ(on_then_out.clip_count, 4);
    expect_clip(on_then_out, {{on_then_out.clip[0].x, on_then_out.clip[0].y, NEAR_Z}, FAR, ON, ON});
}

TEST_F(Pipeline, ATwentyVertexOutlineKeepsAllThirtyPoints)
{
    Polygon& p = add_polygon({});
    for (int i = 0; i < MAX_POLY_VERTS; i++)
        p.index[p.count++] = add_view_vertex(F(i), F(i), i % 2 ? F(0) : F(-100));
    clip_polygons();
    ASSERT_EQ(p.clip_count, 30);
    EXPECT_EQ(MAX_CLIP_VERTS, 30);
    for (int k = 0; k < p.clip_count; k++)
        EXPECT_LE(p.clip[k].z, NEAR_Z);
}

TEST_F(Pipeline, ProjectsToColumnRowAndDepth)
{
    struct Case {
        Fixed x, y, z;
        int32_t sx, sy, sz;
    };
    const Case cases[] = {
        {0, 0, F(-1000), 160, 120, -1000},
        {F(10), F(5), F(-1024), 157, 118, -1024},
        {F(0.5), F(0.5), F(-1000), 159, 119, -1000},
        {F(-0.5), F(-0.5), F(-1000), 160, 120, -1000},
        {F(-101.5), 0, F(-101.5), 416, 120, -102},
        {F(6450), 0, NEAR_Z, 32672, 120, -50},  // x / z = -129: the offset wraps
    };
    Polygon& p = add_polygon({});
    p.clip_count = sizeof cases / sizeof cases[0];
    for (int k = 0; k < p.clip_count; k++)
        p.clip[k] = {cases[k].x, cases[k].y, cases[k].z, 0, 0, 0};
    project_polygons();
    for (int k = 0; k < p.clip_count; k++) {
        EXPECT_EQ(p.clip[k].sx, cases[k].sx) << k;
        EXPECT_EQ(p.clip[k].sy, cases[k].sy) << k;
        EXPECT_EQ(p.clip[k].sz, cases[k].sz) << k;
    }
}

// Numerators and depths whose quotient a * 65536 / z is a multiple of 256,
// where the screen point steps, or lies just beside one, for quotients up
// to the largest there are (2^31 / 50): a * 65536 = 256 * (m * z + t) with
// |t| <= 2. z takes the low 8 bits that make the division come out.
std::vector<std::array<Fixed, 2>> beside_screen_steps(std::mt19937& random)
{
    std::vector<std::array<Fixed, 2>> pairs;
    while (pairs.size() < 600) {
        int64_t z = -static_cast<int64_t>(random() % (-static_cast<int64_t>(INT32_MIN) + NEAR_Z)) + NEAR_Z;
        if (pairs.size() % 3 == 0)
            z = NEAR_Z - static_cast<int64_t>(random() % 0x20000);  // the largest quotients
        int64_t m = static_cast<int64_t>(random() % ((INT64_C(0x7FFFFFFF) << 8) / -z)) | 1;
        int64_t t = static_cast<int64_t>(random() % 5) - 2;
        uint32_t inverse = static_cast<uint32_t>(m);  // of m modulo 256, by Newton steps
        for (int step = 0; step < 3; step++)
            inverse *= 2 - static_cast<uint32_t>(m) * inverse;
        z = (z & ~INT64_C(0xFF)) | ((0u - static_cast<uint32_t>(t)) * inverse & 0xFF);
        int64_t a = (m * z + t) / 256;
        if (z > NEAR_Z || z < INT32_MIN || a * 256 != m * z + t || a < INT32_MIN || a > INT32_MAX)
            continue;
        pairs.push_back({static_cast<Fixed>(pairs.size() % 2 ? a : -a), static_cast<Fixed>(z)});
    }
    return pairs;
}

TEST_F(Pipeline, VertexScreenPointsFollowTheDefinitionExactly)
{
    std::mt19937 random(3);
    std::vector<std::array<Fixed, 2>> cases = beside_screen_steps(random);
    for (Fixed a : {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX})
        for (Fixed z : {NEAR_Z, NEAR_Z - 1, INT32_MIN, INT32_MIN + 1})
            cases.push_back({a, z});
    for (Fixed z : {NEAR_Z + 1, 0, INT32_MAX})  // behind the plane: no screen point
        cases.push_back({INT32_MIN, z});
    ASSERT_LE(cases.size() + 3, static_cast<size_t>(MAX_VERTICES));
    // Shifting the table and cutting its end moves every case through each
    // lane of a group of four and through the few left over.
    for (int shift = 0; shift < 4; shift++) {
        vertex_count = static_cast<int32_t>(cases.size()) + shift;
        for (int v = 0; v < vertex_count; v++) {
            const auto& c = cases[(v + cases.size() - shift) % cases.size()];
            vertex_table[v] = {v, -v, 2 * v, c[0], wrap_neg(c[0]), c[1]};
        }
        project_vertices();
        for (int v = 0; v < vertex_count; v++) {
            const Vertex& p = vertex_table[v];
            const ClipVertex& o = vertex_outline[v];
            ASSERT_EQ(o.x, p.vx);
            ASSERT_EQ(o.y, p.vy);
            ASSERT_EQ(o.z, p.vz);
            ASSERT_EQ(o.sz, p.vz >> 16);
            if (p.vz > NEAR_Z)
                continue;
            ClipVertex plain = {p.vx, p.vy, p.vz, 0, 0, 0};
            reference::project_entry(plain);
            ASSERT_EQ(o.sx, plain.sx) << p.vx << " / " << p.vz;
            ASSERT_EQ(o.sy, plain.sy) << p.vy << " / " << p.vz;
        }
    }
}

// sx, sy and sz of an outline entry as the plain projection gives them.
void expect_projection(const ClipVertex& c, const char* where)
{
    ClipVertex plain = c;
    reference::project_entry(plain);
    ASSERT_EQ(c.sx, plain.sx) << where << " x " << c.x << " z " << c.z;
    ASSERT_EQ(c.sy, plain.sy) << where << " y " << c.y << " z " << c.z;
    ASSERT_EQ(c.sz, plain.sz) << where;
}

// Numerators a and depths z whose quotient a * 65536 / z lies within a
// few parts in 2^31 of a whole number, where a floating-point quotient is
// most likely to truncate to the wrong side: a * 65536 = q * z + r with a
// small r.
std::vector<std::array<Fixed, 2>> near_whole_quotients(std::mt19937& random)
{
    std::vector<std::array<Fixed, 2>> pairs;
    while (pairs.size() < 400) {
        int64_t q = static_cast<int64_t>(random() % 40000) + 1;
        int64_t z = -static_cast<int64_t>(random() % 0x7FFFFFFF) - 1;
        int64_t r = static_cast<int64_t>(random() % 7) - 3;
        // a * 65536 - r = q * z must hold: step z to the nearest fit.
        int64_t n = q * z + r;
        int64_t a = n / 65536;
        int64_t rest = a * 65536 - r;
        if (rest % q != 0 || rest / q > NEAR_Z || rest / q < INT32_MIN)
            continue;
        int64_t sign = random() % 2 ? 1 : -1;
        pairs.push_back({static_cast<Fixed>(sign * a), static_cast<Fixed>(rest / q)});
    }
    return pairs;
}

TEST_F(Pipeline, ProjectionMatchesThePlainOneForAnyDepth)
{
    std::mt19937 random(7);
    auto any = [&] { return static_cast<int32_t>(random()); };
    const auto near_whole = near_whole_quotients(random);
    clear_scene();
    // Depths at the near plane, just behind it, the farthest there are, and
    // whole multiples of numerators, where truncation is closest to wrong.
    const Fixed depths[] = {NEAR_Z, NEAR_Z - 1, INT32_MIN, INT32_MIN + 1, -65536 * 1000};
    for (int round = 0; round < 200; round++) {
        vertex_count = MAX_VERTICES;
        for (int v = 0; v < vertex_count; v++) {
            Vertex& q = vertex_table[v];
            q.vz = v < 5 ? depths[v] : wrap_add(any() | INT32_MIN, v % 3 == 0 ? 0 : NEAR_Z);
            q.vz = q.vz <= NEAR_Z ? q.vz : NEAR_Z;
            q.vx = v % 7 == 0 ? static_cast<Fixed>((static_cast<int64_t>(q.vz) * (v % 5 - 2)) >> 16) : any();
            q.vy = v % 11 == 0 ? 0 : any();
            if (v % 2) {
                const auto& pair = near_whole[(v + round) % near_whole.size()];
                q.vx = pair[0];
                q.vz = pair[1];
            }
        }
        polygon_count = MAX_VERTICES / 4;
        for (int i = 0; i < polygon_count; i++) {
            Polygon& p = polygon_table[i];
            p.count = 4;
            for (int k = 0; k < 4; k++)
                p.index[k] = 4 * i + k;
        }
        outline_polygons();
        for (int i = 0; i < polygon_count; i++)
            for (int k = 0; k < polygon_table[i].clip_count; k++)
                expect_projection(polygon_table[i].clip[k], "outline pass");
        // project_polygons, also for depths no clipped outline holds.
        for (int i = 0; i < polygon_count; i++) {
            Polygon& p = polygon_table[i];
            p.clip_count = 4;
            for (int k = 0; k < 4; k++)
                p.clip[k] = {k == 3 ? vertex_table[4 * i + k].vx : any(), any(),
                             k == 0 ? any() : vertex_table[4 * i + k].vz, 0, 0, 0};
        }
        project_polygons();
        for (int i = 0; i < polygon_count; i++)
            for (int k = 0; k < 4; k++)
                expect_projection(polygon_table[i].clip[k], "project_polygons");
    }
}

TEST_F(Pipeline, DepthOrderIsThePlainOneStableInIndexOrder)
{
    std::mt19937 random(11);
    clear_scene();
    for (int spread : {1, 40, 300, 70000, 1 << 30}) {
        polygon_count = MAX_POLYGONS;
        visible_count = 0;
        for (int i = 0; i < polygon_count; i++) {
            Polygon& p = polygon_table[i];
            p.clip_count = 2;
            p.clip[0].sz = p.clip[1].sz = -50 - static_cast<int32_t>(random() % spread);
            if (random() % 3)
                visible_list[visible_count++] = i;
        }
        reference::copy_scene();
        reference::sort_by_depth();
        sort_by_depth();
        EXPECT_EQ(std::vector<int32_t>(visible_list, visible_list + visible_count),
                  std::vector<int32_t>(reference::visible_list, reference::visible_list + reference::visible_count))
            << "spread " << spread;
    }
}

TEST_F(Pipeline, CullsByScreenWinding)
{
    struct Case {
        std::vector<std::array<int32_t, 2>> points;
        bool visible;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {0, 10}}, false},          // cross 100
        {{{0, 0}, {0, 10}, {10, 0}}, true},           // cross -100
        {{{0, 0}, {5, 5}, {10, 10}, {0, 10}}, false}, // first three on one line
        {{{0, 0}, {0, 0}, {10, 0}, {0, 10}}, false},  // first two equal
        {{{0, 0}, {0, 10}}, false},                   // fewer than three points
        {{}, false},
        // products keep their low 32 bits: the true cross 2^32 - 1 comes out as -1
        {{{0, 0}, {65536, 1}, {1, 65536}}, true},
    };
    for (const Case& c : cases) {
        Polygon& p = add_polygon({});
        p.clip_count = static_cast<int32_t>(c.points.size());
        for (size_t k = 0; k < c.points.size(); k++) {
            p.clip[k].sx = c.points[k][0];
            p.clip[k].sy = c.points[k][1];
        }
    }
    cull_backfaces();
    std::vector<int32_t> expected;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        if (cases[i].visible)
            expected.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(std::vector<int32_t>(visible_list, visible_list + visible_count), expected);
}

TEST_F(Pipeline, DepthKeysAndFarToNearOrder)
{
    struct Case {
        std::vector<int32_t> sz;
        int32_t depth;
    };
    const Case cases[] = {
        {{-102, -60}, -81}, {{-101, -50}, -76}, {{-1024}, -1024}, {{}, -1}, {{-50, -32768, -400}, -16409},
    };
    for (const Case& c : cases) {
        Polygon& p = add_polygon({});
        p.clip_count = static_cast<int32_t>(c.sz.size());
        for (size_t k = 0; k < c.sz.size(); k++)
            p.clip[k].sz = c.sz[k];
    }
    visible_count = 4;
    visible_list[0] = 0;
    visible_list[1] = 1;
    visible_list[2] = 2;
    visible_list[3] = 4;
    sort_by_depth();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(polygon_table[i].depth, cases[i].depth) << i;
    EXPECT_EQ(std::vector<int32_t>(visible_list, visible_list + 4), (std::vector<int32_t>{4, 2, 0, 1}));
}

// Depth keys set directly, over spreads on both sides of each change in
// the number or size of the sort's passes, up to the whole 32-bit range,
// and list lengths from none to the whole table.
TEST_F(Pipeline, DepthOrderIsStableForEverySpreadAndLength)
{
    constexpr int32_t LOWEST = std::numeric_limits<int32_t>::min();
    constexpr int32_t HIGHEST = std::numeric_limits<int32_t>::max();
    std::mt19937 random(5);
    const uint32_t spreads[] = {0, 1, 255, 256, 65535, 65536, (1u << 22) - 1, 1u << 22, (1u << 24) - 1, 1u << 24,
                                0xffffffffu};
    const int lengths[] = {0, 1, 2, 3, 7, 100, MAX_POLYGONS};
    for (uint32_t spread : spreads) {
        for (int n : lengths) {
            polygon_count = MAX_POLYGONS;
            int32_t least = spread == 0xffffffffu ? LOWEST : -1000;
            for (int i = 0; i < polygon_count; i++) {
                uint32_t above = spread == 0 ? 0 : random() % 4 == 0 ? spread : random() % 8 == 0 ? 0 : random() % spread;
                polygon_table[i].depth = static_cast<int32_t>(static_cast<uint32_t>(least) + above);
            }
            if (n > 1 && spread == 0xffffffffu) {
                polygon_table[0].depth = HIGHEST;
                polygon_table[1].depth = LOWEST;
            }
            visible_count = 0;
            for (int i = 0; i < polygon_count && visible_count < n; i++)
                if (n == MAX_POLYGONS || random() % 2)
                    visible_list[visible_count++] = i;
            reference::copy_scene();
            reference::order_visible();
            order_visible();
            EXPECT_EQ(std::vector<int32_t>(visible_list, visible_list + visible_count),
                      std::vector<int32_t>(reference::visible_list, reference::visible_list + reference::visible_count))
                << "spread " << spread << ", " << visible_count << " listed";
        }
    }
}

TEST_F(Pipeline, FaceNormalsAndTheLight)
{
    vertex_table[0] = {0, 0, 0, 0, 0, 0};
    vertex_table[1] = {0, 0, F(10), 0, 0, 0};
    vertex_table[2] = {F(10), 0, 0, 0, 0, 0};
    vertex_table[3] = {F(20), 0, 0, 0, 0, 0};
    vertex_table[4] = {F(3), F(4), 0, 0, 0, 0};
    vertex_count = 5;
    Polygon& front = add_polygon({0, 1, 2});
    Polygon& back = add_polygon({0, 2, 1});
    Polygon& collinear = add_polygon({0, 2, 3});
    Polygon& coincident = add_polygon({1, 1, 1, 2});
    Polygon& slanted = add_polygon({0, 1, 4});
    compute_face_normals();
    init_light();
    EXPECT_EQ(front.normal.x, 0);
    EXPECT_EQ(front.normal.y, 65536);
    EXPECT_EQ(front.normal.z, 0);
    EXPECT_EQ(back.normal.y, -65536);
    for (const Polygon* p : {&collinear, &coincident}) {
        EXPECT_EQ(p->normal.x, 0);
        EXPECT_EQ(p->normal.y, 0);
        EXPECT_EQ(p->normal.z, 0);
    }
    // (0,0,10) x (3,4,0) = (-40, 30, 0): truncated toward zero, not rounded.
    EXPECT_EQ(slanted.normal.x, -52428);  // -0.8 * 65536 = -52428.8
    EXPECT_EQ(slanted.normal.y, 39321);   // 0.6 * 65536 = 39321.6
    EXPECT_EQ(light_vector.x, 0);
    EXPECT_EQ(light_vector.y, 0);
    EXPECT_EQ(light_vector.z, 65536);
}

TEST_F(Pipeline, ShadeBands)
{
    init_light();
    struct Case {
        Fixed dot;
        int32_t color, shade;
    };
    const Case cases[] = {
        {-65536, 1, 16},  {-61441, 1, 16}, {-61440, 1, 17}, {-4097, 1, 30}, {-4096, 1, 31},
        {-1, 1, 31},      {0, 1, 31},      {65536, 1, 31},  {-65536, 17, 272}, {-32768, 3, 56},
    };
    for (const Case& c : cases) {
        Polygon& p = add_polygon({}, c.color);
        p.view_normal = {F(0.25), F(-0.5), c.dot};  // only z meets the light
        visible_list[visible_count++] = polygon_count - 1;
    }
    Polygon& hidden = add_polygon({}, 1);
    hidden.shade = 12345;
    shade_polygons();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(polygon_table[i].shade, cases[i].shade) << "dot " << cases[i].dot;
    EXPECT_EQ(hidden.shade, 12345);  // not in visible_list: untouched
}

// A ramp whose first three vertices lie on one line behind the camera: its
// outline after clipping is a proper quad, but its normal is (0, 0, 0), so
// it gets the darkest shade, where the same outline listed from another
// vertex gets a real one.
TEST_F(Pipeline, DegenerateNormalGivesTheDarkestShadeEndToEnd)
{
    const Fixed points[5][3] = {
        {F(-100), F(2000), F(500)}, {0, F(2000), F(500)}, {F(100), F(2000), F(500)}, {F(100), 0, F(-100)}, {F(-100), 0, F(-100)},
    };
    for (const auto& p : points)
        vertex_table[vertex_count++] = {p[0], p[1], p[2], 0, 0, 0};
    for (bool reversed : {false, true}) {
        polygon_count = 0;
        Polygon& degenerate = reversed ? add_polygon({2, 1, 0, 4, 3}, 5) : add_polygon({0, 1, 2, 3, 4}, 5);
        Polygon& proper = reversed ? add_polygon({4, 3, 2, 1, 0}, 5) : add_polygon({3, 4, 0, 1, 2}, 5);
        compute_face_normals();
        init_light();
        render_frame();
        if (visible_count == 0)
            continue;  // seen from its back: try the other winding
        ASSERT_EQ(visible_count, 2);
        EXPECT_EQ(degenerate.normal.x | degenerate.normal.y | degenerate.normal.z, 0);
        EXPECT_EQ(degenerate.shade, 5 * 16 + 15);
        EXPECT_LT(proper.shade, 5 * 16 + 15);
        return;
    }
    FAIL() << "the ramp is visible in neither winding";
}

// The one-pass outline against the stage functions run one after another,
// on random scenes: polygons in front of, behind and across the near plane,
// 3..20 vertices, repeated vertices and the extreme coordinates.
TEST_F(Pipeline, OutlinePassMatchesTheStagesInTurn)
{
    std::mt19937 random(13);
    auto any = [&] { return static_cast<int32_t>(random()); };
    const Fixed edges[] = {NEAR_Z, NEAR_Z + 1, NEAR_Z - 1, INT32_MIN, INT32_MAX, 0};
    auto depth = [&]() -> Fixed {
        switch (random() % 4) {
        case 0: return edges[random() % 6];
        case 1: return any();
        default: return NEAR_Z - static_cast<Fixed>(random() % F(3000));  // in front, in sight
        }
    };
    constexpr int32_t UNTOUCHED = -12345;
    std::vector<Polygon> before(MAX_POLYGONS), stages(MAX_POLYGONS);
    for (int round = 0; round < 40; round++) {
        vertex_count = MAX_VERTICES;
        // The first half of the vertices lie in front of the plane, most of
        // the second half behind it.
        const int half = vertex_count / 2;
        for (int v = 0; v < vertex_count; v++) {
            Vertex& q = vertex_table[v];
            q.vz = v >= half && random() % 2 ? NEAR_Z + 1 + static_cast<Fixed>(random() % F(3000)) : depth();
            if (v < half && q.vz > NEAR_Z)
                q.vz = NEAR_Z;
            bool wide = random() % 4 == 0;
            q.vx = wide ? any() : static_cast<Fixed>(random() % F(2000)) - F(1000);
            q.vy = wide ? any() : static_cast<Fixed>(random() % F(2000)) - F(1000);
        }
        // Every other round has the light init_light sets, straight ahead.
        light_vector = round % 2 ? Vector3{0, 0, FIXED_ONE} : Vector3{any(), any(), any()};
        polygon_count = 300 + round * 17;
        for (int i = 0; i < polygon_count; i++) {
            Polygon& p = polygon_table[i];
            int kind = static_cast<int>(random() % 8);
            p.count = kind < 3 ? 4 : kind < 4 ? 3 : 3 + static_cast<int32_t>(random() % (MAX_POLY_VERTS - 2));
            // Mostly wholly in front; else from the back half or anywhere.
            int choice = static_cast<int>(random() % 8);
            int first = choice < 6 ? 0 : half, pool = choice == 7 ? vertex_count : half;
            first = choice == 7 ? 0 : first;
            for (int k = 0; k < p.count; k++)
                p.index[k] = k > 0 && random() % 8 == 0 ? p.index[k - 1] : first + static_cast<int32_t>(random() % pool);
            p.color = static_cast<int32_t>(random() % 256);
            p.view_normal = {any() % FIXED_ONE, any() % FIXED_ONE, random() % 8 ? any() % FIXED_ONE : 0};
            p.shade = UNTOUCHED;
            p.depth = p.clip_count = UNTOUCHED;
        }
        for (int i = 0; i < MAX_POLYGONS; i++)
            visible_list[i] = UNTOUCHED;
        std::copy(polygon_table, polygon_table + MAX_POLYGONS, before.begin());

        project_vertices();
        clip_polygons();
        project_polygons();
        cull_backfaces();
        std::vector<int32_t> listed(visible_list, visible_list + MAX_POLYGONS);
        int32_t listed_count = visible_count;
        sort_by_depth();
        shade_polygons();
        std::copy(polygon_table, polygon_table + MAX_POLYGONS, stages.begin());

        std::copy(before.begin(), before.end(), polygon_table);
        for (int i = 0; i < MAX_POLYGONS; i++)
            visible_list[i] = UNTOUCHED;
        outline_polygons();
        ASSERT_EQ(visible_count, listed_count) << "round " << round;
        ASSERT_EQ(std::vector<int32_t>(visible_list, visible_list + MAX_POLYGONS), listed) << "round " << round;
        for (int i = 0; i < polygon_count; i++) {
            const Polygon &p = polygon_table[i], &q = stages[i];
            ASSERT_EQ(p.clip_count, q.clip_count) << "round " << round << ", polygon " << i;
            ASSERT_EQ(p.depth, q.depth) << "round " << round << ", polygon " << i;
            ASSERT_EQ(p.shade, q.shade) << "round " << round << ", polygon " << i;
            for (int k = 0; k < p.clip_count; k++) {
                const ClipVertex &a = p.clip[k], &b = q.clip[k];
                ASSERT_EQ(a, b) << "round " << round << ", polygon " << i << ", entry " << k;
            }
        }
    }
}

}  // namespace
