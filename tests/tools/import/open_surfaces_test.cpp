// Open surfaces seen from behind in the first view: a sheet, a ring and a
// shell get back faces and are seen; closed models and --one-sided do not.
#include <gtest/gtest.h>

#include <cmath>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "tests/tools/model_support.h"
#include "tools/import/obj_read.h"

namespace {

using Points = std::vector<std::array<double, 3>>;
using Faces = std::vector<std::vector<int>>;

std::string obj_of(const Points& points, const Faces& faces)
{
    std::string s;
    char line[96];
    for (const auto& p : points) {
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p[0], p[1], p[2]);
        s += line;
    }
    for (const auto& f : faces) {
        s += "f";
        for (int i : f)
            s.append(" ").append(std::to_string(i + 1));
        s += "\n";
    }
    return s;
}

// A sheet facing down (OBJ: y up), its back to an eye above it.
std::string sheet() { return obj_of({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {{0, 3, 2, 1}}); }

// A flat ring facing away from the front (-z), quads around a hole.
std::string ring()
{
    constexpr int AROUND = 24;
    Points points;
    Faces faces;
    for (int i = 0; i < AROUND; i++) {
        double a = 2 * model_test::PI * i / AROUND;
        points.push_back({std::cos(a), std::sin(a), 0});
        points.push_back({0.6 * std::cos(a), 0.6 * std::sin(a), 0});
    }
    for (int i = 0; i < AROUND; i++) {
        int j = (i + 1) % AROUND;
        faces.push_back({2 * i, 2 * i + 1, 2 * j + 1, 2 * j});  // clockwise from +z
    }
    return obj_of(points, faces);
}

// Half a sphere, its outside out and its open side toward the front (+z):
// seen from the front, only its inside shows.
std::string open_half_sphere()
{
    constexpr int AROUND = 16, DOWN = 8;
    Points points;
    Faces faces;
    for (int i = 0; i <= DOWN; i++)
        for (int j = 0; j < AROUND; j++) {
            double t = model_test::PI / 2 * i / DOWN, a = 2 * model_test::PI * j / AROUND;
            // i = 0 is the rim in the z = 0 plane, i = DOWN the pole at -z.
            points.push_back({std::cos(t) * std::cos(a), std::cos(t) * std::sin(a), -std::sin(t)});
        }
    for (int i = 0; i < DOWN; i++)
        for (int j = 0; j < AROUND; j++) {
            int k = (j + 1) % AROUND;
            int a = i * AROUND + j, b = i * AROUND + k, c = (i + 1) * AROUND + k, d = (i + 1) * AROUND + j;
            faces.push_back({a, c, b});
            faces.push_back({a, d, c});
        }
    return obj_of(points, faces);
}

int lit_pixels(const Model& m)
{
    model_test::load_scene(m);
    init_camera();
    render_frame();
    int lit = 0;
    for (int i = 0; i < SCREEN_BYTES; i++)
        lit += back_buffer[i] != 0;
    return lit;
}

constexpr int SEEN = 500;  // pixels: a model that is seen, not a speck

TEST(OpenSurfaces, SeenFromBehindInTheFirstViewGetBackFacesAndShow)
{
    struct Case {
        const char* name;
        std::string obj;
    };
    const Case cases[] = {{"sheet", sheet()}, {"ring", ring()}, {"open half sphere", open_half_sphere()}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ImportedModel chosen, two_sided, one_sided;
        std::string error;
        ASSERT_TRUE(import_obj_text(k.obj, ImportOptions{}, chosen, error)) << error;
        EXPECT_TRUE(chosen.report.open_surface);
        EXPECT_GT(lit_pixels(chosen.model), SEEN);
        // Face-on, as the file has it: seen from behind, with back faces.
        ImportOptions o;
        o.turn = 0;
        ASSERT_TRUE(import_obj_text(k.obj, o, two_sided, error)) << error;
        EXPECT_GT(two_sided.report.back_faces, 0u);
        EXPECT_LE(two_sided.report.back_faces, two_sided.report.seen_from_behind);
        EXPECT_LE(two_sided.model.polygons.size(), 1000u);
        EXPECT_GT(lit_pixels(two_sided.model), SEEN);
        o.one_sided = true;
        ASSERT_TRUE(import_obj_text(k.obj, o, one_sided, error)) << error;
        EXPECT_EQ(one_sided.report.back_faces, 0u);
        EXPECT_LT(lit_pixels(one_sided.model), SEEN) << "one-sided, it is seen from behind";
    }
}

TEST(OpenSurfaces, ClosedModelsAndTheLimitGetNoMoreThanTheyHave)
{
    // A closed box: the same with and without --one-sided.
    const std::string box = obj_of({{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1},
                                    {1, 1, 1}, {-1, 1, 1}},
                                   {{0, 3, 2, 1}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}});
    ImportedModel two_sided, one_sided;
    std::string error;
    ASSERT_TRUE(import_obj_text(box, ImportOptions{}, two_sided, error)) << error;
    ImportOptions o;
    o.one_sided = true;
    ASSERT_TRUE(import_obj_text(box, o, one_sided, error)) << error;
    EXPECT_FALSE(two_sided.report.open_surface);
    EXPECT_GT(two_sided.report.seen_from_behind, 0u) << "its far sides";
    EXPECT_EQ(two_sided.report.back_faces, 0u);
    EXPECT_TRUE(model_test::encode(two_sided.model) == model_test::encode(one_sided.model));
    // The polygon limit holds: back faces only while there is room.
    ImportOptions tight;
    tight.turn = 0;
    tight.max_polygons = 250;
    ASSERT_TRUE(import_obj_text(open_half_sphere(), tight, two_sided, error)) << error;
    EXPECT_EQ(two_sided.model.polygons.size(), 250u);
    EXPECT_LT(two_sided.report.back_faces, two_sided.report.seen_from_behind);
}

}  // namespace
