// Golden frames: every frame of the benchmark flights, drawn from a fresh
// load, hashed twice: its pixels, and the per-frame table values that the
// stages write (view vertices and normals, outlines with their screen
// points, depths, shades, the visible list in drawing order, and the edge
// tables after the frame's last fill). The hashes were taken from the
// straightforward pipeline; a faster one must give the same.
//
// To write them again (only from a pipeline known to be right):
//   SKYROAM_GOLDEN_UPDATE=1 build/tests/skyroam_tests --gtest_filter='Flights/Golden*'
//
// Below them, the fast paths of the fill, the projection and the sort are
// checked against plain statements of what they compute, on random input
// that reaches every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/flight.h"
#include "display/fill.h"
#include "display/paint.h"
#include "display/video.h"
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"
#include "platform/pc_inside.h"
#include "scene/tables.h"

namespace {

const std::string GOLDEN_DIR = TEST_DATA_DIR "/golden/";
const std::string PATHS_DIR = BENCH_DIR "/paths/";

// 64-bit FNV-1a over bytes.
class Hash {
public:
    void bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; i++)
            value = (value ^ p[i]) * PRIME;
    }
    void word(int32_t v) { bytes(&v, sizeof v); }
    uint64_t value = OFFSET;

private:
    static constexpr uint64_t OFFSET = 14695981039346656037ull;
    static constexpr uint64_t PRIME = 1099511628211ull;
};

uint64_t pixels_hash()
{
    Hash h;
    h.bytes(back_buffer, sizeof back_buffer);
    return h.value;
}

uint64_t tables_hash()
{
    Hash h;
    for (int i = 0; i < vertex_count; i++) {
        const Vertex& v = vertex_table[i];
        for (int32_t w : {v.vx, v.vy, v.vz})
            h.word(w);
    }
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        for (int32_t w : {p.shade, p.depth, p.clip_count, p.view_normal.x, p.view_normal.y, p.view_normal.z})
            h.word(w);
        for (int k = 0; k < p.clip_count; k++) {
            const ClipVertex& c = p.clip[k];
            for (int32_t w : {c.x, c.y, c.z, c.sx, c.sy, c.sz})
                h.word(w);
        }
    }
    h.word(visible_count);
    for (int i = 0; i < visible_count; i++)
        h.word(visible_list[i]);
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        h.word(edge_left[y]);
        h.word(edge_right[y]);
    }
    return h.value;
}

std::string frame_line(size_t frame, uint64_t pixels, uint64_t tables)
{
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64 " %016" PRIx64, frame, pixels, tables);
    return line;
}

struct Flight {
    const char* scene;  // tests/data/golden/SCENE.v10, a copy pinned for these hashes
    const char* path;   // bench/paths/PATH.replay
};

// The bundled city and v10 city's smaller ones along the benchmark
// flight, and a town of boxes with many polygons beside the view.
const Flight FLIGHTS[] = {
    {"city", "city"},
    {"city-100", "city"},
    {"city-300", "city"},
    {"boxes-1000", "boxes"},
};

// The flight's lines, one per frame, drawn from a fresh load.
std::vector<std::string> fly(const Flight& flight)
{
    const std::string scene = flight.scene;
    std::vector<Camera> cameras;
    std::string error;
    clear_scene();
    pc_host = nullptr;
    EXPECT_TRUE(load_flight_scene(GOLDEN_DIR + scene + ".v10", error)) << error;
    EXPECT_TRUE(load_flight_path(PATHS_DIR + flight.path + ".replay", cameras, error)) << error;
    std::vector<std::string> lines;
    for (size_t f = 0; f < cameras.size(); f++) {
        camera = cameras[f];
        render_frame();
        lines.push_back(frame_line(f, pixels_hash(), tables_hash()));
    }
    return lines;
}

class Golden : public ::testing::TestWithParam<Flight> {};

TEST_P(Golden, FlightMatchesItsHashes)
{
    const std::string hashes = GOLDEN_DIR + GetParam().scene + ".hashes";
    std::vector<std::string> lines = fly(GetParam());
    ASSERT_FALSE(lines.empty());
    if (std::getenv("SKYROAM_GOLDEN_UPDATE")) {
        std::ofstream out(hashes);
        for (const std::string& l : lines)
            out << l << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << hashes;
        GTEST_SKIP() << "wrote " << hashes;
    }
    std::ifstream in(hashes);
    ASSERT_TRUE(in) << "cannot read " << hashes;
    std::vector<std::string> expected;
    for (std::string l; std::getline(in, l);)
        expected.push_back(l);
    ASSERT_EQ(lines.size(), expected.size());
    size_t wrong = 0;
    for (size_t f = 0; f < lines.size(); f++)
        if (lines[f] != expected[f] && ++wrong <= 5)
            ADD_FAILURE() << "frame " << f << ": got " << lines[f] << ", expected " << expected[f];
    EXPECT_EQ(wrong, 0u) << "frames that differ";
}

std::string test_name(const ::testing::TestParamInfo<Flight>& info)
{
    std::string name;
    for (const char* c = info.param.scene; *c; c++)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Flights, Golden, ::testing::ValuesIn(FLIGHTS), test_name);

// The fill as it reads in its definition: all 200 rows reset, every edge
// walked in 64 bits, every row scanned, one block fill per span.
class ReferenceFill {
public:
    void fill(const Polygon& p, uint8_t* pixels)
    {
        for (int y = 0; y < SCREEN_HEIGHT; y++) {
            left[y] = SCREEN_WIDTH;
            right[y] = 0;
        }
        const ClipVertex* c = p.clip;
        int last = p.clip_count > 0 ? p.clip_count - 1 : 0;
        for (int i = 0; i < p.clip_count - 1; i++)
            edge(c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
        edge(c[last].sx, c[last].sy, c[0].sx, c[0].sy);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            if (left[y] < right[y])
                std::memset(pixels + y * SCREEN_WIDTH + left[y], p.shade & 0xFF, right[y] - left[y]);
    }
    int32_t left[SCREEN_HEIGHT], right[SCREEN_HEIGHT];

private:
    void edge(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        int64_t first = std::max<int64_t>(y0, 0), last = std::min<int64_t>(y1, SCREEN_HEIGHT);
        if (first >= last)
            return;
        int64_t step = (x1 - x0) * 65536 / (y1 - y0);
        int64_t x = x0 * 65536 + (first - y0) * step;  // the same as stepping row by row
        for (int64_t y = first; y < last; y++, x += step) {
            int64_t xi = x >> 16;
            if (xi < left[y])
                left[y] = static_cast<int32_t>(std::max<int64_t>(xi, 0));
            if (xi > right[y])
                right[y] = static_cast<int32_t>(std::min<int64_t>(xi, SCREEN_WIDTH));
        }
    }
};

// Random outlines of every kind the fill tells apart: small and on the
// screen, convex (so monotone) or not, far off to a side, huge, flat, of
// 0 to 30 entries, with coordinates up to the full 32-bit range.
class Outlines {
public:
    Polygon next()
    {
        Polygon p{};
        int kind = pick(0, 5);
        int n = kind == 5 ? pick(0, 3) : pick(3, MAX_CLIP_VERTS);
        p.clip_count = n;
        p.shade = pick(0, 1000);
        int32_t cx = pick(-100, 420), cy = pick(-100, 300), radius = pick(1, kind == 1 ? 40000 : 200);
        for (int k = 0; k < n; k++) {
            ClipVertex& c = p.clip[k];
            switch (kind) {
            case 0:  // anywhere near the screen, in any order
                c.sx = pick(-40, 360);
                c.sy = pick(-40, 240);
                break;
            case 1:
            case 2: {  // convex: points round a circle in order
                double a = 6.283185307179586 * k / n;
                c.sx = cx + static_cast<int32_t>(radius * std::cos(a));
                c.sy = cy + static_cast<int32_t>(radius * std::sin(a));
                break;
            }
            case 3:  // the projection's range
                c.sx = pick(-32608, 32927);
                c.sy = pick(-32648, 32887);
                break;
            case 4:  // any 32-bit value, or a flat outline
                c.sx = static_cast<int32_t>(random());
                c.sy = k % 2 ? cy : static_cast<int32_t>(random());
                break;
            default:
                c.sx = pick(-10, 330);
                c.sy = pick(-10, 210);
            }
        }
        return p;
    }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); }
    std::mt19937 random{20261222};
};

TEST(FastPaths, FillMatchesItsDefinition)
{
    build_row_table();
    static uint8_t expected[SCREEN_BYTES];
    ReferenceFill reference;
    Outlines outlines;
    for (int i = 0; i < 4000; i++) {
        Polygon p = outlines.next();
        std::memcpy(expected, back_buffer, sizeof expected);
        reference.fill(p, expected);
        // Every fourth polygon has its tables made first without its pixels,
        // as the end of a frame does.
        if (i % 4 == 0) {
            static uint8_t before[SCREEN_BYTES];
            std::memcpy(before, back_buffer, sizeof before);
            keep_edge_tables(p);
            ASSERT_EQ(std::memcmp(back_buffer, before, sizeof before), 0) << "polygon " << i;
            ASSERT_EQ(std::memcmp(edge_left, reference.left, sizeof edge_left), 0) << "polygon " << i;
            ASSERT_EQ(std::memcmp(edge_right, reference.right, sizeof edge_right), 0) << "polygon " << i;
        }
        fill_polygon(p);
        ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << "polygon " << i;
        ASSERT_EQ(std::memcmp(edge_left, reference.left, sizeof edge_left), 0) << "polygon " << i;
        ASSERT_EQ(std::memcmp(edge_right, reference.right, sizeof edge_right), 0) << "polygon " << i;
    }
}

// Frames of many sizes, from none to 600 random outlines: the picture of
// clearing and filling far to near, whatever back_buffer held before, and
// the tables of the last fill (or the ones before, when nothing is filled).
TEST(FastPaths, PaintingAFrameGivesTheFillsPixelsAndItsLastTables)
{
    build_row_table();
    static uint8_t expected[SCREEN_BYTES];
    ReferenceFill reference;
    Outlines outlines;
    for (int n : {600, 0, 1, 2, 37, 250}) {
        std::memset(back_buffer, 0xA5, sizeof back_buffer);
        std::memset(expected, 0, sizeof expected);
        clear_scene();
        polygon_count = visible_count = n;
        for (int i = 0; i < polygon_count; i++) {
            polygon_table[i] = outlines.next();
            visible_list[i] = polygon_count - 1 - i;
        }
        for (int i = 0; i < visible_count; i++)
            reference.fill(polygon_table[visible_list[i]], expected);
        paint_frame();
        EXPECT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0) << n << " polygons";
        EXPECT_EQ(std::memcmp(edge_left, reference.left, sizeof edge_left), 0) << n << " polygons";
        EXPECT_EQ(std::memcmp(edge_right, reference.right, sizeof edge_right), 0) << n << " polygons";
    }
}

// sx, sy and sz as their definition reads, through fixed_div and fixed_mul.
// A rectangle's outline, columns l .. r - 1 and rows t .. b - 1.
Polygon rectangle(int32_t l, int32_t t, int32_t r, int32_t b, int32_t shade)
{
    Polygon p{};
    p.clip_count = 4;
    p.shade = shade;
    const int32_t corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int k = 0; k < 4; k++) {
        p.clip[k].sx = corners[k][0];
        p.clip[k].sy = corners[k][1];
    }
    return p;
}

// A far rectangle of every height from 1 to 13 rows behind a nearer one
// that leaves only its top, or its bottom, 0 to 5 rows showing, narrow
// and over more than one chunk of columns: the hidden test looks at rows
// in groups, and what shows past the last whole group must still be
// painted.
TEST(FastPaths, PaintingShowsWhatANearerPolygonLeavesOfOneBehind)
{
    build_row_table();
    static uint8_t expected[SCREEN_BYTES];
    ReferenceFill reference;
    for (int32_t width : {20, 300})
        for (int32_t height = 1; height <= 13; height++)
            for (int32_t showing = 0; showing <= 5; showing++)
                for (bool at_top : {false, true}) {
                    const int32_t l = 3, t = 50, r = l + width, b = t + height;
                    clear_scene();
                    polygon_count = visible_count = 2;
                    polygon_table[0] = rectangle(l, t, r, b, 7);
                    polygon_table[1] = at_top ? rectangle(0, t + showing, SCREEN_WIDTH, b + 9, 9)
                                              : rectangle(0, t - 9, SCREEN_WIDTH, b - showing, 9);
                    visible_list[0] = 0;
                    visible_list[1] = 1;
                    std::memset(expected, 0, sizeof expected);
                    reference.fill(polygon_table[0], expected);
                    reference.fill(polygon_table[1], expected);
                    paint_frame();
                    ASSERT_EQ(std::memcmp(back_buffer, expected, sizeof expected), 0)
                        << width << " wide, " << height << " high, " << showing << " rows showing at the "
                        << (at_top ? "top" : "bottom");
                }
}

void expect_projection(const ClipVertex& c, const char* where)
{
    int32_t sx = SCREEN_CENTER_X + (fixed_mul(fixed_div(c.x, c.z), FOCAL_LENGTH) >> 16);
    int32_t sy = SCREEN_CENTER_Y + (fixed_mul(fixed_div(c.y, c.z), FOCAL_LENGTH) >> 16);
    ASSERT_EQ(c.sx, sx) << where << " x " << c.x << " z " << c.z;
    ASSERT_EQ(c.sy, sy) << where << " y " << c.y << " z " << c.z;
    ASSERT_EQ(c.sz, c.z >> 16) << where;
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

TEST(FastPaths, ProjectionMatchesItsDefinition)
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

TEST(FastPaths, DepthOrderIsStableInIndexOrder)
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
        std::vector<int32_t> expected(visible_list, visible_list + visible_count);
        sort_by_depth();
        std::stable_sort(expected.begin(), expected.end(),
                         [](int32_t a, int32_t b) { return polygon_table[a].depth < polygon_table[b].depth; });
        EXPECT_EQ(std::vector<int32_t>(visible_list, visible_list + visible_count), expected) << "spread " << spread;
    }
}

}  // namespace
