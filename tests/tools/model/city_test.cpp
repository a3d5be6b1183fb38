// v10 city: the same seed gives the same bytes, every city fits the
// viewer's limits and loads, and its faces face out through the pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "tests/tools/model_support.h"
#include "tools/import/geometry/ear_clip.h"
#include "tools/model/city.h"
#include "tools/v10/cli.h"

namespace {

using namespace model_test;

// The polygon alone as a model, and its centre and unit normal.
struct Lone {
    // The corners are copied and renumbered from 0, so the model stands without the rest of the
    // city. The centre is the mean of the corners.
    Model model;
    std::array<double, 3> centre{}, normal{};
};

Lone lone_polygon(const Model& m, const ModelPolygon& p)
{
    Lone lone;
    std::vector<Point3> points;
    for (int i : p.index) {
        lone.model.vertices.push_back(m.vertices[i]);
        points.push_back(m.vertices[i]);
        for (int a = 0; a < 3; a++)
            lone.centre[a] += m.vertices[i][a] / static_cast<double>(p.index.size());
    }
    std::vector<int> loop(p.index.size());
    for (size_t k = 0; k < loop.size(); k++)
        loop[k] = static_cast<int>(k);
    lone.model.polygons.push_back({loop, p.color});
    auto n = outline_normal(points, loop);
    // Each component is turned into a double before it is squared, since the square of a component
    // above about 3 billion would overflow 64 bits. The polygon must have an area: a zero length
    // would make the normal NaN.
    double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    for (int a = 0; a < 3; a++)
        lone.normal[a] = n[a] / length;
    return lone;
}

// A camera on the front side of the polygon sees it, one behind it does not.
// Walls are looked at head on; ground and roofs from above or below.
void expect_front_faces_out(const Model& m, size_t polygon_number)
{
    constexpr double DISTANCE = 600, HEIGHT = 150;
    const ModelPolygon& p = m.polygons[polygon_number];
    Lone lone = lone_polygon(m, p);
    // Loaded alone, the polygon has number 0 and no other building can affect whether it is seen.
    load_scene(lone.model);
    const auto& c = lone.centre;
    const auto& n = lone.normal;
    // Length of the normal's part in the ground plane: 0 for ground and flat roofs, 1 for upright
    // walls.
    double horizontal = std::hypot(n[0], n[1]);
    for (int side : {+1, -1}) {
        std::array<double, 3> at;
        double dx, dy;
        if (horizontal < 1e-9) {  // flat: look along -y from above or below
            // The camera cannot look straight down here, so it stands 600 units back and 150 above
            // or below the plane, with the polygon ahead of it. For a roof with n[2] = 1, side +1
            // is above and side -1 below.
            at = {c[0], c[1] + DISTANCE, c[2] + side * n[2] * HEIGHT};
            dx = 0;
            dy = -1;
        } else {  // upright or sloping: stand off along the normal, look back at it
            // A wall that faces +x is viewed from 1200 units further along x, looking toward -x;
            // side -1 mirrors both position and direction.
            at = {c[0] + side * n[0] * DISTANCE * 2, c[1] + side * n[1] * DISTANCE * 2, c[2] + side * n[2] * DISTANCE * 2};
            dx = -side * n[0];
            dy = -side * n[1];
        }
        look(at, dx, dy);
        EXPECT_EQ(is_visible(0), side > 0) << "polygon " << polygon_number << (side > 0 ? " unseen from its front" : " seen from behind");
    }
}

// Uses EXPECT because ASSERT returns without a value and so cannot be used in a function that
// returns a string.
std::string city_bytes(const CityOptions& o)
{
    Model city;
    std::string error;
    EXPECT_TRUE(generate_city(o, city, error)) << error;
    return encode(city);
}

TEST(City, SameSeedSameBytesOtherSeedOtherCity)
{
    CityOptions a, b;
    b.seed = 2;
    // Each seed is generated twice in one process, with the other seed's city made in between for
    // the second pair, so state left over from an earlier call would show up as a difference.
    std::string first = city_bytes(a);
    EXPECT_EQ(first, city_bytes(a));
    EXPECT_NE(first, city_bytes(b));
    EXPECT_EQ(city_bytes(b), city_bytes(b));
}

struct CityCase {
    uint32_t seed;
    int blocks, max_polygons, max_vertices;
};

TEST(City, EveryCityFitsItsLimitsAndLoads)
{
    // The seed of 4000000000 does not fit a signed 32-bit integer. The rows with 120 polygons or
    // 60 vertices tighten one limit at a time, and the last row tightens both.
    const CityCase cases[] = {
        {1, 0, 1000, 1000}, {2, 0, 1000, 1000}, {3, 0, 1000, 1000}, {77, 0, 1000, 1000}, {4000000000u, 0, 1000, 1000},
        {1, 1, 1000, 1000}, {5, 3, 1000, 1000}, {6, 12, 1000, 1000}, {1, 0, 120, 1000},  {1, 0, 1000, 60},
        {9, 4, 300, 300},
    };
    for (const CityCase& k : cases) {
        CityOptions o{k.seed, k.blocks, k.max_polygons, k.max_vertices};
        Model city;
        std::string error;
        ASSERT_TRUE(generate_city(o, city, error)) << error;
        SCOPED_TRACE("seed " + std::to_string(k.seed) + ", blocks " + std::to_string(k.blocks));
        EXPECT_LE(static_cast<int>(city.polygons.size()), k.max_polygons);
        EXPECT_LE(static_cast<int>(city.vertices.size()), k.max_vertices);
        load_scene(city);
        // The loader must take over every polygon, so none may be dropped on the way into the
        // scene tables.
        EXPECT_EQ(polygon_count, static_cast<int>(city.polygons.size()));
        // Starts at the highest coordinate so that any vertex can lower it. The city must touch
        // the ground level without going below it.
        int lowest = COORD_MAX;
        for (const auto& v : city.vertices)
            lowest = std::min(lowest, v[2]);
        EXPECT_EQ(lowest, GROUND_Z);
        for (const ModelPolygon& p : city.polygons) {
            EXPECT_GE(p.color, FIRST_SHADED_RAMP);
            EXPECT_LE(p.color, LAST_SHADED_RAMP);
            // The first three corners must span a plane by themselves; on one line their area
            // vector would be zero even if the whole polygon had an area.
            std::vector<int> first(p.index.begin(), p.index.begin() + 3);
            EXPECT_NE(outline_normal(city.vertices, first), (std::array<long long, 3>{0, 0, 0}));
        }
    }
}

TEST(City, DefaultUsesTheCapacitiesWell)
{
    Model city = default_city();
    // Whichever of the two limits is reached first stops the city from growing, so one of the
    // counts being near 1000 is enough.
    EXPECT_GE(std::max(city.vertices.size(), city.polygons.size()), 950u);
}

TEST(City, StreetsAloneOverTheLimitsAreRefused)
{
    Model city;
    std::string error;
    // Six blocks within 100 vertices leave too little room for the streets themselves. The
    // generator must refuse and suggest a remedy.
    EXPECT_FALSE(generate_city(CityOptions{1, 6, 1000, 100}, city, error));
    EXPECT_NE(error.find("fewer blocks"), std::string::npos) << error;
}

TEST(City, EveryFaceFacesOutThroughThePipeline)
{
    Model city = default_city();
    for (size_t i = 0; i < city.polygons.size(); i++)
        expect_front_faces_out(city, i);
}

TEST(City, StartViewShowsSkyGroundAndManyBuildings)
{
    Model city = default_city();
    load_scene(city);
    init_camera();
    render_frame();
    std::set<int> ramps;
    int sky = 0;
    for (int i = 0; i < SCREEN_BYTES; i++) {
        // Dividing by SHADE_LEVELS turns a palette index into its ramp. Sky pixels have index 0,
        // so ramp 0 counts as one of the eight wanted below.
        ramps.insert(back_buffer[i] / SHADE_LEVELS);
        sky += back_buffer[i] == 0;
    }
    EXPECT_GE(ramps.size(), 8u);
    EXPECT_GT(sky, SCREEN_BYTES / 10);  // sky above the skyline
    EXPECT_LT(sky, SCREEN_BYTES / 2);
    for (int x = 0; x < SCREEN_WIDTH; x++)
        EXPECT_NE(back_buffer[(SCREEN_HEIGHT - 1) * SCREEN_WIDTH + x], 0) << "ground missing at column " << x;
    // Standing inside a building: the camera sees none of its walls.
    Model inside_city = city;
    int roof = -1;
    // Takes the first four-cornered polygon that is level and above z = 0. The camera below stands
    // at z = 0 under its centre, so it is beneath the roof and within the walls.
    for (size_t i = 0; i < city.polygons.size() && roof < 0; i++) {
        const auto& p = city.polygons[i];
        if (p.index.size() == 4 && std::all_of(p.index.begin(), p.index.end(), [&](int v) {
                return city.vertices[v][2] > 0 && city.vertices[v][2] == city.vertices[p.index[0]][2];
            }))
            roof = static_cast<int>(i);
    }
    ASSERT_GE(roof, 0);
    Lone top = lone_polygon(city, city.polygons[roof]);
    // Four looks a quarter turn apart, starting along +y and then +x. The whole city is still
    // loaded from above, as lone_polygon loads nothing.
    for (int yaw_step = 0; yaw_step < 4; yaw_step++) {
        double a = yaw_step * PI / 2;
        look({top.centre[0], top.centre[1], 0}, std::sin(a), std::cos(a));
        for (int k = 0; k < visible_count; k++) {
            const Polygon& p = polygon_table[visible_list[k]];
            // Walls of this building stand on its roof's outline.
            bool on_outline = true;
            // A polygon counts as part of the building when each of its corners stands over some
            // roof corner, whatever its height. The roof passes this test too, so it must also be
            // unseen from below.
            for (int j = 0; j < p.count && on_outline; j++) {
                Fixed x = vertex_table[p.index[j]].x, y = vertex_table[p.index[j]].y;
                bool found = false;
                // Scene vertices are fixed point, so the roof's whole-number coordinates are
                // converted first and can then be compared exactly.
                for (int v : city.polygons[roof].index)
                    found |= int_to_fixed(city.vertices[v][0]) == x && int_to_fixed(city.vertices[v][1]) == y;
                on_outline = found;
            }
            EXPECT_FALSE(on_outline) << "a wall of the building is seen from inside";
        }
    }
}

}  // namespace

namespace {

// Numbers from the command line over each command's whole range, on every
// target: a range up to 4294967295 does not fit a 32-bit long.
TEST(CityCommand, SeedTakesEveryNumberFromZeroTo4294967295)
{
    // Both ends of the range are taken and the numbers just outside refused, as are trailing
    // letters and empty text.
    const std::pair<const char*, bool> arguments[] = {
        {"0", true}, {"7", true}, {"4294967295", true}, {"4294967296", false}, {"-1", false}, {"7x", false}, {"", false},
    };
    for (const auto& [text, taken] : arguments) {
        SCOPED_TRACE(text);
        // Starts outside the allowed range, so a number that is accepted but never stored fails
        // the comparison below.
        long long v = -5;
        EXPECT_EQ(parse_int_argument(text, 0, UINT32_MAX, v), taken);
        if (taken) {
            // Run for accepted texts alone, because std::stoll throws on an empty string and would
            // ignore the x in 7x.
            EXPECT_EQ(v, std::stoll(text));
        }
    }
    // The same range through the real program: the largest seed must survive the command line and
    // still give a readable file. The seed in the file name keeps the two outputs apart.
    for (const char* seed : {"7", "4294967295"}) {
        SCOPED_TRACE(seed);
        std::string out = model_test::scratch(std::string("seed-") + seed + ".v10");
        test::RunResult r = test::run({V10_BINARY, "city", "--seed", seed, "-o", out}, ".", {});
        EXPECT_EQ(r.status, 0) << r.err;
        Model m;
        std::string error;
        EXPECT_TRUE(read_v10_file(out, m, error)) << error;
        std::remove(out.c_str());
    }
}

}  // namespace
