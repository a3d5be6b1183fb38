// OBJ import and export: faces split into convex pieces, models placed in
// front of the start camera, materials, refusals, and the city through OBJ
// and back, checked through the viewer's own loader and pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "tests/tools/model_support.h"
#include "tools/import/geometry/ear_clip.h"
#include "tools/import/obj_read.h"
#include "tools/model/city.h"
#include "tools/model/obj_writer.h"

namespace {

using namespace model_test;

// OBJ text for tests: vertices, then faces of 1-based indices.
std::string obj_of(const std::vector<std::array<double, 3>>& v, const std::vector<std::vector<int>>& faces)
{
    // The indices in faces go out as given, so callers count vertices from 1. Each coordinate
    // keeps six decimals.
    std::string s;
    char line[128];
    for (const auto& p : v) {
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

// Options under which file coordinates become model coordinates unchanged: no scaling, no move, z
// already up and no simplification. The tests below lean on this to compare areas in whole units
// and to use the file's vertex numbers, less one, as model indices.
ImportOptions exact()
{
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
    // Each corner's cross product is compared with the area vector of the whole loop, so the test
    // works in any plane and for either winding. For a square of side 100 in the z = 0 plane, t is
    // (0, 0, 10000) at each corner and n points the same way. A corner that turns inward gives a
    // negative product; three points on a line give zero and pass.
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

// min_pieces is a lower bound that follows from the outline's shape, not the exact count the
// splitter is expected to reach.
struct SplitCase {
    const char* name;
    std::vector<std::array<double, 3>> outline;
    size_t min_pieces;
};

// With inner above zero the odd points move to the inner radius, which makes a star: regular(30,
// 600, 250) starts at (600, 0) and then (245, 52). Rounding to whole units keeps the later area
// sums exact.
std::vector<std::array<double, 3>> regular(int n, double radius, double inner)
{
    std::vector<std::array<double, 3>> v;
    for (int i = 0; i < n; i++) {
        double a = 2 * PI * i / n, r = (i % 2 && inner > 0) ? inner : radius;
        v.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a)), 0});
    }
    return v;
}

TEST(ObjImport, ConcaveAndLargeFacesSplitIntoConvexPiecesWithTheSameArea)
{
    // The L has one inward corner, so one convex piece cannot cover it, and the comb's three teeth
    // cannot share a piece. A piece holds at most 20 corners, so 24 need two. Two pieces joined
    // along a diagonal share two corners and cover at most 20 + 20 - 2 = 38, so 41 need three.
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
            // The outlines lie in the z = 0 plane and run counter-clockwise, so each piece's area
            // vector must point straight along +z. A zero or negative z would mean an empty piece
            // or reversed winding.
            EXPECT_EQ(a[0], 0);
            EXPECT_EQ(a[1], 0);
            EXPECT_GT(a[2], 0) << "a piece turned over";
            total += a[2];
        }
        // This loop takes model vertex i to be outline point i, which holds because exact() keeps
        // the file's vertices in order. The doubled areas are integers and must add up exactly;
        // for the L shape the sum is 60000.
        std::vector<int> whole(k.outline.size());
        for (size_t i = 0; i < whole.size(); i++)
            whole[i] = static_cast<int>(i);
        EXPECT_EQ(total, area_of(m, whole)[2]);
        // The report counts faces that were split, not the pieces they gave, so even the 41-gon
        // counts as one.
        EXPECT_EQ(out.report.faces_split, 1);
    }
}

TEST(ObjImport, ConvexFaceWithinTwentyComesBackAsItIs)
{
    // Twenty corners is the largest face that may stay whole, so this checks the limit from below
    // while the 24-gon above checks it from over it.
    auto v = regular(20, 400, 0);
    std::vector<int> face;
    for (int i = 1; i <= 20; i++)
        face.push_back(i);
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj_of(v, {face}), exact(), out, error)) << error;
    ASSERT_EQ(out.model.polygons.size(), 1u);
    EXPECT_EQ(out.model.polygons[0].index.size(), 20u);
}

TEST(ObjImport, ExportedCityComesBackByteForByte)
{
    Model city = default_city();
    // Unlike exact(), this leaves the up axis and simplification at their defaults, so the
    // exporter's axes must match what the importer assumes and simplification must leave the city
    // alone. The materials come as text because no folder is given to look them up in.
    ImportOptions o;
    o.scale = 1;
    o.keep_origin = true;
    o.mtl_text = mtl_text(city);
    ImportedModel back;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj_text(city, "city.mtl"), o, back, error)) << error;
    // Comparing encoded bytes covers the order of vertices and polygons and the colours as well as
    // the shape.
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
    // The cube's edge of 2 is fitted to 400 units, hence x at -200 or 200 and z from GROUND_Z to
    // 400 above it.
    o.fit = 400;
    o.turn = 0;  // from the front, as the file faces
    o.mtl_text = "newmtl grey\nKd 0.5 0.5 0.5\nnewmtl red\nKd 0.9 0.25 0.25\n";
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    const Model& m = out.model;
    EXPECT_EQ(m.vertices.size(), 8u);
    EXPECT_EQ(m.polygons.size(), 6u);
    // The line element is skipped and counted. The face "1 1 2" repeats a vertex and has no area,
    // so it is dropped and six polygons remain.
    EXPECT_EQ(out.report.lines_skipped, 1);
    EXPECT_EQ(out.report.degenerate_faces, 1);
    for (const auto& v : m.vertices) {
        EXPECT_TRUE(v[0] == -200 || v[0] == 200);
        EXPECT_TRUE(v[2] == GROUND_Z || v[2] == GROUND_Z + 400);
        // The start camera looks toward smaller y, so a model in front of it has y below the
        // camera's, here with more than 50 units to spare.
        EXPECT_LT(v[1], START_CAMERA_Y - 50);
    }
    load_scene(m);
    init_camera();
    render_frame();
    // Seen squarely from the front, a closed cube shows one face; the other five are edge-on or
    // turned away.
    ASSERT_EQ(visible_count, 1);
    EXPECT_EQ(polygon_table[visible_list[0]].color, 2) << "the red face should face the camera";
    // A pixel holds ramp times SHADE_LEVELS plus the shade, so the centre must be the first entry
    // of ramp 2.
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
    // The square lies in the y = 0 plane, so its area is all in the y component, and turning it
    // over changes just the sign. The check against zero is needed because two empty results would
    // also be equal and opposite.
    EXPECT_EQ(a[1], -b[1]);
    EXPECT_NE(a[1], 0);
}

// says is a part of the expected message, so the rest of the wording may change without breaking
// the test.
struct Refusal {
    const char* name;
    std::string obj;
    ImportOptions options;
    const char* says;
};

TEST(ObjImport, RefusesWhatTheViewerCannotTake)
{
    ImportOptions exact_options = exact();
    ImportOptions huge = exact();
    // A coordinate of 100 becomes 100000, past the 32767 that 16 signed bits can hold.
    huge.scale = 1000;
    // 340 triangles of 3 vertices each: 1020 vertices.
    std::string too_many_vertices = many_triangles(340);
    // 1001 triangles on 4 shared vertices.
    std::string too_many_polygons = "v 0 0 0\nv 10 0 0\nv 10 10 0\nv 0 10 0\n";
    // Sharing four vertices keeps the vertex count far below its limit, so the polygon limit is
    // what refuses this input, by one.
    for (int i = 0; i < 1001; i++)
        too_many_polygons += i % 2 ? "f 1 2 3\n" : "f 1 3 4\n";
    // A relative index counts back from the last vertex read: with three vertices, -3 is the first
    // and -5 falls before it. The points of the last case differ but lie on one line, so its face
    // has no area.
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
        // This marker vertex lets the size check below detect an output that was cleared or partly
        // filled before the refusal.
        out.model.vertices.push_back({1, 2, 3});
        std::string error;
        EXPECT_FALSE(import_obj_text(k.obj, k.options, out, error));
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
        EXPECT_EQ(out.model.vertices.size(), 1u) << "a refusal must leave the output alone";
    }
}

TEST(ObjImport, MaterialsTakeTheNearestRamp)
{
    // The same triangle is used four times so that the material is all that differs, and polygon
    // order follows face order.
    const std::string obj = "mtllib m.mtl\nv 0 0 0\nv 100 0 0\nv 100 0 100\nusemtl a\nf 1 2 3\nusemtl b\nf 1 2 3\n"
                            "usemtl color_7\nf 1 2 3\nusemtl c\nf 1 2 3\n";
    ImportOptions o = exact();
    o.mtl_text = "newmtl a\nKd 0.1 0.1 0.95\nnewmtl b\nKd 1 1 0.3\nnewmtl color_7\nKd 0 0 0\nnewmtl c\nKd 0.3 0.8 0.3\n";
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    ASSERT_EQ(out.model.polygons.size(), 4u);
    EXPECT_EQ(out.model.polygons[0].color, 12);  // blue
    EXPECT_EQ(out.model.polygons[1].color, 4);   // yellow
    EXPECT_EQ(out.model.polygons[2].color, 7);   // by name, whatever its colour
    EXPECT_EQ(out.model.polygons[3].color, 3);   // green
    // An explicit colour overrides the materials, even color_7, which otherwise wins by its name
    // over its black Kd.
    o.color = 9;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    for (const ModelPolygon& p : out.model.polygons)
        EXPECT_EQ(p.color, 9);
}

}  // namespace
