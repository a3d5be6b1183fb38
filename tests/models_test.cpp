// The model tools: the procedural city, OBJ import and export, v10 info and
// the bundled city, checked through the viewer's own loader and pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "app/camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "tools/ear_clip.h"
#include "tools/v10_city.h"
#include "tools/v10_obj_export.h"
#include "tools/v10_obj_import.h"

namespace {

// Models are generated or imported in memory, encoded to v10 bytes and handed to the viewer's
// loader, so a test sees what the viewer would draw from the file. The loader and renderer work on
// global tables: load_scene replaces the scene, look or render_frame fills the visible list and
// back buffer, and only then can these be read. The import tests build small OBJ texts and check
// geometry with exact integer area vectors. The command tests run the v10 program itself on
// scratch files and compare its exit status and stderr.
constexpr double PI = 3.14159265358979323846;

std::string encode(const Model& m) { return v10_encode(m); }

// Loads the model with the viewer's loader and readies the pipeline.
void load_scene(const Model& m)
{
    std::string bytes = encode(m);
    char message[V10_MESSAGE_SIZE] = "";
    // A failed load returns from this helper only; the calling test carries on with whatever the
    // global tables then hold.
    ASSERT_TRUE(v10_load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message))
        << message;
    build_row_table();
    build_trig_tables();
    compute_face_normals();
    init_light();
}

Model default_city()
{
    Model city;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(generate_city(CityOptions{}, city, error)) << error;
    return city;
}

bool is_visible(int polygon)
{
    // Only the first visible_count entries belong to the frame just drawn, so the search stops
    // there. The answer holds for the last render_frame.
    return std::find(visible_list, visible_list + visible_count, polygon) != visible_list + visible_count;
}

// The polygon alone as a model, and its centre and unit normal.
struct Lone {
    Model model;
    // The centre is the mean of the corners, not the centre of area; it serves as a point to aim
    // the camera at.
    std::array<double, 3> centre{}, normal{};
};

Lone lone_polygon(const Model& m, const ModelPolygon& p)
{
    Lone lone;
    std::vector<Point3> points;
    // Corners are copied in loop order, one new vertex for each, so the new loop is simply 0, 1, 2
    // and so on, and the winding, which decides the front side, is kept.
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
    // The components are turned into doubles before they are squared, so large areas cannot
    // overflow the integer type. The polygon must have some area, or the division below would be
    // by zero.
    double length = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
    for (int a = 0; a < 3; a++)
        lone.normal[a] = n[a] / length;
    return lone;
}

// Puts the camera at `at`, looking horizontally along (dx, dy), and draws.
void look(const std::array<double, 3>& at, double dx, double dy)
{
    // Start from the initial camera, then replace position and yaw; whatever else init_camera sets
    // keeps its start value.
    init_camera();
    camera.x = static_cast<Fixed>(std::lround(at[0] * FIXED_ONE));
    camera.y = static_cast<Fixed>(std::lround(at[1] * FIXED_ONE));
    camera.z = static_cast<Fixed>(std::lround(at[2] * FIXED_ONE));
    // Forward at yaw a is -(sin a, cos a).
    double turns = std::atan2(-dx, -dy) / (2 * PI);
    // Looking along (0, -1) gives 0 turns and yaw 0; looking along (1, 0) gives -0.25 turns, and a
    // whole turn added makes it three quarters of ANGLE_STEPS. Without that addition % would leave
    // a negative remainder. It also brings a full turn back to 0. Only the direction of (dx, dy)
    // counts, not its length.
    camera.yaw = static_cast<Angle>(std::lround(turns * ANGLE_STEPS + ANGLE_STEPS)) % ANGLE_STEPS;
    render_frame();
}

// A camera on the front side of the polygon sees it, one behind it does not.
// Walls are looked at head on; ground and roofs from above or below.
void expect_front_faces_out(const Model& m, size_t polygon_number)
{
    constexpr double DISTANCE = 600, HEIGHT = 150;
    const ModelPolygon& p = m.polygons[polygon_number];
    Lone lone = lone_polygon(m, p);
    // Loaded alone, the polygon has number 0 and no other face can hide it, so its visibility
    // depends on its winding and the camera.
    load_scene(lone.model);
    const auto& c = lone.centre;
    const auto& n = lone.normal;
    double horizontal = std::hypot(n[0], n[1]);
    for (int side : {+1, -1}) {
        std::array<double, 3> at;
        double dx, dy;
        // A flat polygon has no horizontal normal to look back along, so the camera stands 600 off
        // in y and 150 above or below. Multiplying by n[2] puts side +1 on the front whichever way
        // the polygon faces: with n[2] = -1 the front camera stands 150 below it.
        if (horizontal < 1e-9) {  // flat: look along -y from above or below
            at = {c[0], c[1] + DISTANCE, c[2] + side * n[2] * HEIGHT};
            dx = 0;
            dy = -1;
        } else {  // upright or sloping: stand off along the normal, look back at it
            // The camera stands 1200 units from the centre along the normal. For side -1 both the
            // offset and the direction change sign, so it still looks towards the polygon, now
            // from the back.
            at = {c[0] + side * n[0] * DISTANCE * 2, c[1] + side * n[1] * DISTANCE * 2, c[2] + side * n[2] * DISTANCE * 2};
            dx = -side * n[0];
            dy = -side * n[1];
        }
        look(at, dx, dy);
        EXPECT_EQ(is_visible(0), side > 0) << "polygon " << polygon_number << (side > 0 ? " unseen from its front" : " seen from behind");
    }
}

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
    // Comparing encoded bytes covers vertices, polygons, colours and their order at once. A
    // repeated call with the same options also shows that no state is carried over from one city
    // to the next.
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
    // The seed 4000000000 is too large for a signed 32-bit integer. The later rows squeeze one
    // limit at a time, 120 polygons or 60 vertices, and the last has 300 for both.
    const CityCase cases[] = {
        {1, 0, 1000, 1000}, {2, 0, 1000, 1000}, {3, 0, 1000, 1000}, {77, 0, 1000, 1000}, {4000000000u, 0, 1000, 1000},
        {1, 1, 1000, 1000}, {5, 3, 1000, 1000}, {6, 12, 1000, 1000}, {1, 0, 120, 1000},  {1, 0, 1000, 60},
        {9, 4, 300, 300},
    };
    for (const CityCase& k : cases) {
        // Filled by position: seed, blocks, polygon limit, vertex limit. A field put between these
        // in CityOptions would shift the values.
        CityOptions o{k.seed, k.blocks, k.max_polygons, k.max_vertices};
        Model city;
        std::string error;
        ASSERT_TRUE(generate_city(o, city, error)) << error;
        SCOPED_TRACE("seed " + std::to_string(k.seed) + ", blocks " + std::to_string(k.blocks));
        EXPECT_LE(static_cast<int>(city.polygons.size()), k.max_polygons);
        EXPECT_LE(static_cast<int>(city.vertices.size()), k.max_vertices);
        load_scene(city);
        EXPECT_EQ(polygon_count, static_cast<int>(city.polygons.size()));
        int lowest = COORD_MAX;
        for (const auto& v : city.vertices)
            lowest = std::min(lowest, v[2]);
        // Equality says two things: no vertex lies below the ground and at least one lies on it.
        EXPECT_EQ(lowest, GROUND_Z);
        for (const ModelPolygon& p : city.polygons) {
            EXPECT_GE(p.color, FIRST_SHADED_RAMP);
            EXPECT_LE(p.color, LAST_SHADED_RAMP);
            // A nonzero area vector for the first three corners means they are not in one line, so
            // these three alone give the face a direction.
            std::vector<int> first(p.index.begin(), p.index.begin() + 3);
            EXPECT_NE(outline_normal(city.vertices, first), (std::array<long long, 3>{0, 0, 0}));
        }
    }
}

TEST(City, DefaultUsesTheCapacitiesWell)
{
    Model city = default_city();
    // One full table is enough: 1000 vertices with 700 polygons passes, since the city cannot grow
    // once either limit is met.
    EXPECT_GE(std::max(city.vertices.size(), city.polygons.size()), 950u);
}

TEST(City, StreetsAloneOverTheLimitsAreRefused)
{
    Model city;
    std::string error;
    // Six blocks are asked for with room for 100 vertices. The refusal comes from the fixed number
    // of blocks: the same seed with blocks 0 fits into 60 vertices in the test above.
    EXPECT_FALSE(generate_city(CityOptions{1, 6, 1000, 100}, city, error));
    EXPECT_NE(error.find("fewer blocks"), std::string::npos) << error;
}

TEST(City, EveryFaceFacesOutThroughThePipeline)
{
    Model city = default_city();
    // Each polygon costs a load and two drawn frames, and replaces the global scene; a city of 900
    // polygons draws 1800 frames.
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
        // A pixel is its colour ramp times SHADE_LEVELS plus a shade, so the division gives the
        // ramp. Sky pixels are 0 and count as ramp 0, which leaves at least seven ramps for ground
        // and buildings.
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
    // Takes the first four-cornered polygon whose corners share one height above 0. The camera is
    // then put at height 0 under its centre, so a face at or below 0 would not do.
    for (size_t i = 0; i < city.polygons.size() && roof < 0; i++) {
        const auto& p = city.polygons[i];
        if (p.index.size() == 4 && std::all_of(p.index.begin(), p.index.end(), [&](int v) {
                return city.vertices[v][2] > 0 && city.vertices[v][2] == city.vertices[p.index[0]][2];
            }))
            roof = static_cast<int>(i);
    }
    ASSERT_GE(roof, 0);
    Lone top = lone_polygon(city, city.polygons[roof]);
    for (int yaw_step = 0; yaw_step < 4; yaw_step++) {
        // Quarter turns: step 0 looks along (0, 1), step 1 along (1, 0), then the two opposite
        // ways.
        double a = yaw_step * PI / 2;
        look({top.centre[0], top.centre[1], 0}, std::sin(a), std::cos(a));
        for (int k = 0; k < visible_count; k++) {
            const Polygon& p = polygon_table[visible_list[k]];
            // Walls of this building stand on its roof's outline.
            bool on_outline = true;
            // The polygon is on the outline if each of its corners has the x and y of some roof
            // corner; height is left out, so both the top and bottom corners of a wall match. One
            // corner elsewhere, as on a street or another building, clears it. The roof itself
            // matches too, so it must not be seen from below either.
            for (int j = 0; j < p.count && on_outline; j++) {
                Fixed x = vertex_table[p.index[j]].x, y = vertex_table[p.index[j]].y;
                bool found = false;
                // The model holds whole units and the vertex table fixed-point values, so the
                // model's side is converted; the comparison is then exact.
                for (int v : city.polygons[roof].index)
                    found |= int_to_fixed(city.vertices[v][0]) == x && int_to_fixed(city.vertices[v][1]) == y;
                on_outline = found;
            }
            EXPECT_FALSE(on_outline) << "a wall of the building is seen from inside";
        }
    }
}

// OBJ text for tests: vertices, then faces of 1-based indices.
std::string obj_of(const std::vector<std::array<double, 3>>& v, const std::vector<std::vector<int>>& faces)
{
    std::string s;
    char line[128];
    for (const auto& p : v) {
        // snprintf cuts a long line rather than writing past the buffer, but a cut line would lose
        // its newline. Three coordinates have about 40 characters each, far more than these tests
        // use.
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p[0], p[1], p[2]);
        s += line;
    }
    for (const auto& f : faces) {
        s += "f";
        for (int i : f)
            s.append(" ").append(std::to_string(i));
        s += "\n";
    }
    return s;
}

ImportOptions exact()
{
    // With these settings whole-number coordinates come through unchanged, so results can be
    // compared directly with the numbers in the OBJ text.
    ImportOptions o;
    o.scale = 1;
    o.keep_origin = true;
    o.z_up = true;
    o.simplify = false;
    return o;
}

// Area vector of a loop of model points, twice the area.
std::array<long long, 3> area_of(const Model& m, const std::vector<int>& loop) { return outline_normal(m.vertices, loop); }

bool convex(const Model& m, const std::vector<int>& loop)
{
    // At each corner the cross product of the two edges is compared with the direction of the
    // whole loop. In a counter-clockwise L, the corner (200,100), (100,100), (100,200) has edges
    // (-100,0) and (0,100), which give -10000 against a positive area: a dent. Zero, a corner on a
    // straight line, is accepted.
    auto n = area_of(m, loop);
    for (size_t i = 0; i < loop.size(); i++) {
        const auto& a = m.vertices[loop[i]];
        const auto& b = m.vertices[loop[(i + 1) % loop.size()]];
        const auto& c = m.vertices[loop[(i + 2) % loop.size()]];
        long long u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        long long t[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        if (t[0] * n[0] + t[1] * n[1] + t[2] * n[2] < 0)
            return false;
    }
    return true;
}

struct SplitCase {
    const char* name;
    std::vector<std::array<double, 3>> outline;
    // A lower bound, not the exact count. Each cut adds two corners: a 24-gon cut once has 26 in
    // two pieces, within 2 x 20, but a 41-gon cut once has 43, so it needs a third piece.
    size_t min_pieces;
};

std::vector<std::array<double, 3>> regular(int n, double radius, double inner)
{
    std::vector<std::array<double, 3>> v;
    for (int i = 0; i < n; i++) {
        // An inner radius above 0 pulls in the odd points and makes a star; n must be even for
        // tips and notches to alternate all the way round. So 30 points give 15 tips.
        double a = 2 * PI * i / n, r = (i % 2 && inner > 0) ? inner : radius;
        // Rounded because model coordinates are whole numbers. The polygons stay convex: in the
        // 41-gon of radius 800 a corner stands about 9 units out from the line between its
        // neighbours, much more than rounding moves it.
        v.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a)), 0});
    }
    return v;
}

TEST(ObjImport, ConcaveAndLargeFacesSplitIntoConvexPiecesWithTheSameArea)
{
    const SplitCase cases[] = {
        {"L shape", {{0, 0, 0}, {200, 0, 0}, {200, 100, 0}, {100, 100, 0}, {100, 200, 0}, {0, 200, 0}}, 2},
        {"convex 24-gon", regular(24, 500, 0), 2},
        {"convex 41-gon", regular(41, 800, 0), 3},
        {"star of 30 points", regular(30, 600, 250), 2},
        {"comb", {{0, 0, 0}, {500, 0, 0}, {500, 300, 0}, {400, 300, 0}, {400, 100, 0}, {300, 100, 0}, {300, 300, 0},
                  {200, 300, 0}, {200, 100, 0}, {100, 100, 0}, {100, 300, 0}, {0, 300, 0}}, 3},
    };
    for (const SplitCase& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<int> face;
        // OBJ counts vertices from 1, hence the + 1; the model's own loops count from 0.
        for (size_t i = 0; i < k.outline.size(); i++)
            face.push_back(static_cast<int>(i) + 1);
        ImportedModel out;
        std::string error;
        ASSERT_TRUE(import_obj_text(obj_of(k.outline, {face}), exact(), out, error)) << error;
        const Model& m = out.model;
        EXPECT_GE(m.polygons.size(), k.min_pieces);
        long long total = 0;
        for (const ModelPolygon& p : m.polygons) {
            EXPECT_GE(p.index.size(), 3u);
            EXPECT_LE(p.index.size(), static_cast<size_t>(MAX_POLY_VERTS));
            EXPECT_TRUE(convex(m, p.index));
            auto a = area_of(m, p.index);
            EXPECT_EQ(a[0], 0);
            EXPECT_EQ(a[1], 0);
            // The outlines are counter-clockwise in the xy plane, so a correct piece has a
            // positive z area and nothing in x or y.
            EXPECT_GT(a[2], 0) << "a piece turned over";
            total += a[2];
        }
        // The outline's numbers are used on the imported vertices, which works only if the
        // importer keeps the vertices in their input order.
        std::vector<int> whole(k.outline.size());
        for (size_t i = 0; i < whole.size(); i++)
            whole[i] = static_cast<int>(i);
        // Area vectors are whole numbers, so the sum must match exactly. The L covers 30000 square
        // units and its pieces must add up to twice that, 60000; a missing or doubled piece would
        // change it.
        EXPECT_EQ(total, area_of(m, whole)[2]);
        // This counts faces that were split, not the pieces they became.
        EXPECT_EQ(out.report.faces_split, 1);
    }
}

TEST(ObjImport, ConvexFaceWithinTwentyComesBackAsItIs)
{
    auto v = regular(20, 400, 0);
    std::vector<int> face;
    for (int i = 1; i <= 20; i++)
        face.push_back(i);
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj_of(v, {face}), exact(), out, error)) << error;
    // Twenty corners is the largest face that stays whole, so this guards the edge of the limit:
    // splitting at 20 instead of above it would fail here.
    ASSERT_EQ(out.model.polygons.size(), 1u);
    EXPECT_EQ(out.model.polygons[0].index.size(), 20u);
}

TEST(ObjImport, ExportedCityComesBackByteForByte)
{
    Model city = default_city();
    ImportOptions o;
    o.scale = 1;
    o.keep_origin = true;
    // The materials have to be passed as text beside the OBJ, since the import returns the polygon
    // colours from them. The axis and simplify settings stay at their defaults, so the export must
    // be written the way a default import reads it.
    o.mtl_text = mtl_text(city);
    ImportedModel back;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj_text(city, "city.mtl"), o, back, error)) << error;
    // Equal bytes mean that the order of vertices, polygons and corners survives as well as the
    // shapes.
    EXPECT_EQ(encode(back.model), encode(city));
    EXPECT_TRUE(describe_report(back.report).empty());
}

TEST(ObjImport, YUpModelIsPlacedInFrontOfTheStartCameraFacingIt)
{
    // A unit cube, faces counter-clockwise from outside; its +z face red.
    const std::string obj =
        "mtllib cube.mtl\n"
        "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
        "usemtl grey\nf 1 4 3 2\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n"
        "usemtl red\nf 5 6 7 8\n"
        "l 1 2\nf 1 1 2\n";
    ImportOptions o;
    // The cube is 2 units wide and is fitted to 400, a scale of 200, so x runs from -200 to 200
    // and the height from the ground to 400 above it.
    o.fit = 400;
    o.mtl_text = "newmtl grey\nKd 0.5 0.5 0.5\nnewmtl red\nKd 0.9 0.25 0.25\n";
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    const Model& m = out.model;
    EXPECT_EQ(m.vertices.size(), 8u);
    EXPECT_EQ(m.polygons.size(), 6u);
    // Seven faces are given and six kept: the last one names vertex 1 twice and is counted as
    // degenerate, while the line element is counted as skipped.
    EXPECT_EQ(out.report.lines_skipped, 1);
    EXPECT_EQ(out.report.degenerate_faces, 1);
    for (const auto& v : m.vertices) {
        EXPECT_TRUE(v[0] == -200 || v[0] == 200);
        EXPECT_TRUE(v[2] == GROUND_Z || v[2] == GROUND_Z + 400);
        EXPECT_LT(v[1], START_CAMERA_Y - 50);
    }
    load_scene(m);
    init_camera();
    render_frame();
    ASSERT_EQ(visible_count, 1);
    EXPECT_EQ(polygon_table[visible_list[0]].color, 2) << "the red face should face the camera";
    // Ramp 2 at its first shade. This checks the pixel drawn in the middle of the screen, not just
    // the visible list.
    EXPECT_EQ(back_buffer[SCREEN_CENTER_Y * SCREEN_WIDTH + SCREEN_CENTER_X], 2 * SHADE_LEVELS);
}

TEST(ObjImport, FlipWindingTurnsFacesOver)
{
    const std::string obj = "v 0 0 0\nv 100 0 0\nv 100 0 100\nv 0 0 100\nf 1 2 3 4\n";
    ImportOptions o = exact();
    ImportedModel plain, flipped;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj, o, plain, error)) << error;
    o.flip_winding = true;
    ASSERT_TRUE(import_obj_text(obj, o, flipped, error)) << error;
    auto a = area_of(plain.model, plain.model.polygons[0].index);
    auto b = area_of(flipped.model, flipped.model.polygons[0].index);
    EXPECT_EQ(a[1], -b[1]);
    // Without this check two zero areas would satisfy the comparison above. The plain face has a y
    // area of -20000, the flipped one +20000.
    EXPECT_NE(a[1], 0);
}

struct Refusal {
    const char* name;
    std::string obj;
    ImportOptions options;
    // A part of the error text that must appear, so that a case cannot pass by being refused for
    // another reason.
    const char* says;
};

std::string many_triangles(int n)
{
    std::string s;
    // Triangle i lies in the plane x = i, so no two vertices coincide and the count is exactly 3n.
    // Triangle 2 uses vertices 7, 8 and 9.
    for (int i = 0; i < n; i++)
        for (const char* rest : {" 0 0\n", " 1 0\n", " 0 1\n"})
            s.append("v ").append(std::to_string(i)).append(rest);
    for (int i = 0; i < n; i++)
        s.append("f ")
            .append(std::to_string(3 * i + 1))
            .append(" ")
            .append(std::to_string(3 * i + 2))
            .append(" ")
            .append(std::to_string(3 * i + 3))
            .append("\n");
    return s;
}

TEST(ObjImport, RefusesWhatTheViewerCannotTake)
{
    ImportOptions exact_options = exact();
    ImportOptions huge = exact();
    // A coordinate of 100 becomes 100000, past the 32767 a signed 16-bit value can hold.
    huge.scale = 1000;
    // 340 triangles of 3 vertices each: 1020 vertices.
    std::string too_many_vertices = many_triangles(340);
    // 1001 triangles on 4 shared vertices.
    std::string too_many_polygons = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\n";
    // The two halves of one square in turn: four vertices stay far below their limit, so only the
    // number of polygons can cause the refusal.
    for (int i = 0; i < 1001; i++)
        too_many_polygons += i % 2 ? "f 1 2 3\n" : "f 1 3 4\n";
    // Negative OBJ indices count back from the latest vertex: with three vertices -1 is the third
    // and -3 the first, so -5 falls before the start.
    const Refusal cases[] = {
        {"no faces", "v 0 0 0\nv 1 0 0\n", exact_options, "no faces"},
        {"index past the end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", exact_options, "names vertex 9"},
        {"relative index before the start", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf -5 1 2\n", exact_options, "names vertex"},
        {"out of the 16-bit range", "v 0 0 0\nv 100 0 0\nv 0 100 0\nf 1 2 3\n", huge, "coordinate range"},
        {"too many vertices", too_many_vertices, exact_options, "1020 vertices, but the viewer takes at most 1000"},
        {"too many polygons", too_many_polygons, exact_options, "1001 polygons"},
        {"all degenerate", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\n", exact_options, "degenerate"},
    };
    for (const Refusal& k : cases) {
        SCOPED_TRACE(k.name);
        ImportedModel out;
        // A marker vertex: if a failed import cleared or filled the output, the size would no
        // longer be 1.
        out.model.vertices.push_back({1, 2, 3});
        std::string error;
        EXPECT_FALSE(import_obj_text(k.obj, k.options, out, error));
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
        EXPECT_EQ(out.model.vertices.size(), 1u) << "a refusal must leave the output alone";
    }
}

TEST(ObjImport, MaterialsTakeTheNearestRamp)
{
    const std::string obj = "mtllib m.mtl\nv 0 0 0\nv 100 0 0\nv 100 0 100\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n"
                            "usemtl color_7\nf 1 2 3\nusemtl c\nf 1 2 3\n";
    ImportOptions o = exact();
    o.mtl_text = "newmtl a\nKd 0.1 0.1 0.95\nnewmtl b\nKd 1 1 0.3\nnewmtl color_7\nKd 0 0 0\nnewmtl c\nKd 0.3 0.8 0.3\n";
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    // The four faces use the same three vertices and must all be kept, as each carries a different
    // material.
    ASSERT_EQ(out.model.polygons.size(), 4u);
    EXPECT_EQ(out.model.polygons[0].color, 12);  // blue
    EXPECT_EQ(out.model.polygons[1].color, 4);   // yellow
    EXPECT_EQ(out.model.polygons[2].color, 7);   // by name, whatever its colour
    EXPECT_EQ(out.model.polygons[3].color, 3);   // green
    // A colour set in the options overrides every material, the one matched by name included. The
    // same output is used again, so the import must replace the earlier polygons, not add to them.
    o.color = 9;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    for (const ModelPolygon& p : out.model.polygons)
        EXPECT_EQ(p.color, 9);
}

// A scratch file name of this test alone: ctest runs tests side by side.
std::string scratch(const std::string& name)
{
    return testing::TempDir() + "models_test_" + std::to_string(getpid()) + "_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// Runs the v10 tool; returns its exit status and what it wrote on stderr.
int run_v10(const std::string& args, std::string& err)
{
    std::string err_path = scratch("stderr.txt");
    // The shell splits this line, and nothing in it is quoted, so arguments and paths must be free
    // of spaces and shell characters.
    std::string command = std::string(V10_BINARY) + " " + args + " 2>" + err_path + " >/dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(err_path);
    err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(err_path);
    // -1 means the command did not exit normally; it cannot be confused with an exit status, which
    // lies between 0 and 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_bytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the tool is started.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FromObjCommand, OverCapacityWritesNothing)
{
    std::string obj = scratch("big.obj"), out = scratch("big.v10"), err;
    write_bytes(obj, many_triangles(400));
    // A file left from an earlier run would make the check for no output fail.
    std::filesystem::remove(out);
    // 400 triangles make 1200 vertices; simplifying is turned off so that the message must give
    // this very number.
    EXPECT_EQ(run_v10("from-obj " + obj + " --no-simplify -o " + out, err), 1);
    EXPECT_NE(err.find("1200 vertices"), std::string::npos) << err;
    EXPECT_NE(err.find("nothing written"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(out));
    std::filesystem::remove(obj);
}

TEST(InfoCommand, SaysWhatTheLoaderSays)
{
    // A 16-bit value, low byte first: 1001 is 0x03E9 and becomes E9 03. The braces build the
    // string from two characters, so zero bytes are kept.
    auto value = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; };
    std::string triangle = value(3) + value(0) + value(0) + value(0) + value(100) + value(0) + value(0) + value(0) +
                           value(0) + value(100);
    // A file is a vertex count, three coordinates a vertex, a polygon count, then for each polygon
    // its corner count, indices and colour. The triangle holds the vertices alone. The cut case
    // announces two polygons but ends after one, and the bad index names vertex 7 of three.
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"too many vertices", value(1001)},
        {"short vertices", value(3) + value(0)},
        {"two-vertex polygon", triangle + value(1) + value(2) + value(0) + value(1) + value(2)},
        {"bad index", triangle + value(1) + value(3) + value(0) + value(1) + value(7) + value(2)},
        {"cut polygon", triangle + value(2) + value(3) + value(0) + value(1) + value(2) + value(2)},
    };
    std::string path = scratch("case.v10");
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::string err;
        write_bytes(path, bytes);
        char message[V10_MESSAGE_SIZE];
        ASSERT_FALSE(v10_check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), message, sizeof message));
        EXPECT_EQ(run_v10("info " + path, err), 1);
        // The tool must print the loader's message exactly, line ending included, after its own
        // prefix. The first two characters of the message are dropped, so it has to be at least
        // that long.
        EXPECT_EQ(err, "v10 info: " + path + ": " + std::string(message).substr(2));
    }
    std::string err;
    // The same layout with a valid index and a matching polygon count, to show that the tool
    // accepts a good file and does not simply refuse them all.
    write_bytes(path, triangle + value(1) + value(3) + value(0) + value(1) + value(2) + value(2));
    EXPECT_EQ(run_v10("info " + path, err), 0) << err;
    std::filesystem::remove(path);
}

TEST(BundledCity, IsTheDefaultCity)
{
    std::ifstream in(std::string(SOURCE_DIR) + "/data/city.v10", std::ios::binary);
    ASSERT_TRUE(in) << "data/city.v10 is missing";
    // The extra parentheses keep this from being read as a function declaration.
    std::string bundled((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // EXPECT_TRUE on the comparison prints just the note on a mismatch, not two binary files. A
    // change to the generator or its default options changes these bytes, so the data file must be
    // remade with it.
    EXPECT_TRUE(bundled == encode(default_city())) << "data/city.v10 is stale: remake it with scripts/screenshots";
}

}  // namespace
