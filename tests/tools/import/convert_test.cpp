// The import: models made here, written in every format, brought within
// the viewer's limits with their shape, their fronts and their colours;
// OBJ numbers checked; materials read only from the model's own folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "media/png.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "tests/test_support.h"
#include "tests/tools/import/import_models.h"
#include "tests/tools/model_support.h"
#include "tools/import/convert.h"
#include "tools/import/formats.h"
#include "tools/import/obj_read.h"
#include "tools/import/progress.h"
#include "tools/model/safe_reads.h"

namespace {

using import_test::Form;
using import_test::TestMesh;
using import_test::View;
using import_test::five_views;
using import_test::load_scene;
using import_test::overlap;
using import_test::render_from;

// The least overlap, as overlap() measures it, that a simplified import must reach against the
// full mesh's outline in each of the five views. The machine test sets a lower bound of its own.
constexpr double MIN_OVERLAP = 0.95;

// The model may be used only once ok has been checked: when the file cannot be read, ok stays
// false, the model stays empty and error holds the reader's message.
struct Imported {
    ImportedModel model;
    std::string error;
    bool ok = false;
};

// Takes the options by value, so that setting the material folder here leaves the caller's copy as
// it was.
Imported import_file(const std::string& path, ImportOptions options = {})
{
    Imported result;
    std::string bytes;
    if (!read_regular_file(path, MAX_MODEL_BYTES, bytes, result.error))
        return result;
    // Set for each import, whatever the caller put there: material libraries are looked for beside
    // the model that names them.
    options.material_dir = folder_of(path);
    // The format is judged from the content and the path together, so both are handed on.
    result.ok = import_model_bytes(bytes, detect_format(bytes, path), options, result.model, result.error);
    return result;
}

struct Case {
    const char* name;
    TestMesh mesh;
};

// Built once, on the first call, and shared by the tests that loop over it; it is const because
// one test's change would reach the others.
const std::vector<Case>& test_models()
{
    static const std::vector<Case> models = {
        {"sphere", import_test::sphere()},
        {"torus knot", import_test::torus_knot()},
        {"house", import_test::house(false)},
    };
    return models;
}

// Writes each test model as OBJ into a folder of its own test, imports it
// and hands both to check, the model's name in every failure.
template <class Check>
void for_each_imported_model(Check check)
{
    // One folder serves all the models in turn, and each is written under the same name, "model".
    // A check that needs a file of its model must therefore use it before it returns.
    std::string folder = test::make_temp_dir();
    for (const Case& k : test_models()) {
        SCOPED_TRACE(k.name);
        Imported in = import_file(import_test::write_model(k.mesh, Form::obj, folder, "model"));
        // A failed import returns from this helper, so the models after it are not tried. A failed
        // ASSERT inside check leaves only the check, and the loop goes on to the next model.
        ASSERT_TRUE(in.ok) << in.error;
        check(k.mesh, in, folder);
    }
}

// The unit normal of a placed source triangle.
std::array<double, 3> source_normal(const TestMesh& mesh, size_t t, const ImportReport& r)
{
    // The corners are moved to where the import placed them, because the result is compared with
    // normals in the viewer's coordinates.
    std::array<double, 3> p[3];
    for (int k = 0; k < 3; k++)
        p[k] = import_test::placed(mesh.points[mesh.triangles[t][k]], r);
    double u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    double v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of two edges from the first corner, so the order of the corners decides
    // the side. Corners (0,0,0), (1,0,0), (0,1,0) give u = (1,0,0), v = (0,1,0) and n = (0,0,1);
    // swapping the last two gives (0,0,-1).
    std::array<double, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The length is twice the triangle's area. It divides below, so the source triangle must have
    // an area.
    double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {n[0] / l, n[1] / l, n[2] / l};
}

// Each polygon's front, as the viewer takes it, points the way the front
// of the source triangle nearest to it does.
void expect_fronts_out(const TestMesh& mesh, const ImportedModel& imported)
{
    // One centre for each source triangle, in the mesh's order, so that an index found here also
    // names the triangle in source_normal. The scene must already hold this same import: the
    // polygons are read from the viewer's table, while their indices are looked up in the import's
    // vertices.
    std::vector<std::array<double, 3>> centres;
    for (const auto& t : mesh.triangles) {
        std::array<double, 3> c{0, 0, 0};
        for (int k = 0; k < 3; k++) {
            auto p = import_test::placed(mesh.points[t[k]], imported.report);
            for (int a = 0; a < 3; a++)
                c[a] += p[a] / 3;
        }
        centres.push_back(c);
    }
    // Counted over the whole table and checked once at the end, so a failure gives the number of
    // turned polygons instead of one message for each.
    int turned = 0;
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        std::array<double, 3> c{0, 0, 0};
        // The mean of the corners. Polygons may have more than three, so the divisor is the
        // polygon's own count, cast to keep the division from being done in integers.
        for (int k = 0; k < p.count; k++)
            for (int a = 0; a < 3; a++)
                c[a] += imported.model.vertices[p.index[k]][a] / static_cast<double>(p.count);
        // A plain search through all the source triangles. Squared distances are enough, since
        // only their order matters, and on a tie the first triangle stays.
        size_t best = 0;
        double best_d = INFINITY;
        for (size_t t = 0; t < centres.size(); t++) {
            double d = 0;
            for (int a = 0; a < 3; a++)
                d += (centres[t][a] - c[a]) * (centres[t][a] - c[a]);
            if (d < best_d) {
                best_d = d;
                best = t;
            }
        }
        auto n = source_normal(mesh, best, imported.report);
        // Only the sign of this dot product is used, so the table's normal need not have unit
        // length. Zero, a polygon standing at right angles to its source, counts as turned too.
        double along = n[0] * p.normal.x + n[1] * p.normal.y + n[2] * p.normal.z;
        turned += along <= 0;
    }
    EXPECT_EQ(turned, 0) << "polygons whose front faces in";
}

TEST(ImportedModels, FitTheLimitsKeepTheirOutlineAndFaceOut)
{
    for_each_imported_model([](const TestMesh& mesh, const Imported& in, const std::string&) {
        const Model& m = in.model.model;
        // Together with the next check this shows that the limits were reached by simplifying: a
        // mesh of 1000 triangles or fewer could pass them untouched.
        EXPECT_TRUE(in.model.report.simplified);
        EXPECT_GT(mesh.triangles.size(), 1000u);
        EXPECT_LE(m.vertices.size(), 1000u);
        EXPECT_LE(m.polygons.size(), 1000u);
        // Fatal, because the views below and expect_fronts_out work on the scene this call loads.
        ASSERT_TRUE(load_scene(m)) << "the viewer's loader refuses the import";
        for (const View& v : five_views(m)) {
            SCOPED_TRACE("camera at " + std::to_string(v.x) + ", " + std::to_string(v.y) + " yaw " + std::to_string(v.yaw));
            std::vector<uint8_t> plain = import_test::plain_outline(mesh, in.model.report, v);
            // An empty outline gives nothing to compare with, so it stops the check instead of
            // counting as a poor overlap.
            ASSERT_FALSE(plain.empty()) << "the camera is inside the model";
            // Draws into back_buffer, which the next view draws into again, so the overlap is
            // taken before the loop moves on.
            render_from(v);
            EXPECT_GE(overlap(plain, back_buffer), MIN_OVERLAP);
        }
        // Must come after load_scene, since it reads the viewer's polygon table.
        expect_fronts_out(mesh, in.model);
    });
}

// The outline's overlap with the full model's from each of the five views.
std::vector<double> outline_overlaps(const TestMesh& mesh, const ImportedModel& imported)
{
    // Returns nothing at all if the scene does not load or if one view has no outline, never a
    // partial list, so the caller need only check for five values. The function returns a value,
    // and gtest's ASSERT macros work only in functions that return void.
    std::vector<double> overlaps;
    if (!load_scene(imported.model))
        return overlaps;
    for (const View& v : five_views(imported.model)) {
        std::vector<uint8_t> plain = import_test::plain_outline(mesh, imported.report, v);
        if (plain.empty())
            return {};
        render_from(v);
        overlaps.push_back(overlap(plain, back_buffer));
    }
    return overlaps;
}

TEST(ImportedModels, AMachineOfManyPartsKeepsItsOutlineUsingTheBudget)
{
    // Lower than MIN_OVERLAP: more than 100000 triangles have to fit into at most 1000 polygons, a
    // hundred to one or more.
    constexpr double MACHINE_OVERLAP = 0.9;
    TestMesh machine = import_test::machine();
    ASSERT_GT(machine.triangles.size(), 100000u);
    std::string folder = test::make_temp_dir();
    Imported in = import_file(import_test::write_model(machine, Form::obj, folder, "machine"));
    ASSERT_TRUE(in.ok) << in.error;
    const Model& m = in.model.model;
    // Printed on success too, so that the figures can be followed from run to run while they are
    // still within the bounds. The error is a fraction, shown in per cent: 0.0125 prints as 1.25.
    std::printf("machine: %zu vertices, %zu polygons, surface %.2f %%, outline IoU", m.vertices.size(),
                m.polygons.size(), in.model.report.simplify_error * 100);
    std::vector<double> overlaps = outline_overlaps(machine, in.model);
    // Fatal, because overlaps[0] is read below and the list is empty when the scene or a view
    // failed.
    ASSERT_EQ(overlaps.size(), 5u);
    for (double o : overlaps)
        std::printf(" %.3f", o);
    std::printf("\n");
    for (double o : overlaps)
        EXPECT_GE(o, MACHINE_OVERLAP);
    // The import's own measure of the first view says much the same.
    EXPECT_NEAR(in.model.report.outline_overlap, overlaps[0], 0.03);
    // The measure above may differ from the test's by 0.03 either way: with 0.93 in the first
    // view, a report from 0.90 to 0.96 passes.
    EXPECT_FALSE(in.model.report.coarse_simplifier) << "the parts are kept as parts";
    // Both budgets used, close to their limits.
    EXPECT_GE(m.polygons.size(), 900u);
}

TEST(ImportedModels, EveryFormatGivesTheSameFile)
{
    for_each_imported_model([](const TestMesh& mesh, const Imported& first, const std::string& folder) {
        // The OBJ import is the yardstick. Encoded files are compared, so a different order of
        // vertices or polygons fails as well as a different shape. The house among the models is
        // the one made without colours, as STL could not carry them.
        std::string expected = v10_encode(first.model.model);
        for (Form form : import_test::ALL_FORMS) {
            SCOPED_TRACE(import_test::form_name(form));
            Imported in = import_file(import_test::write_model(mesh, form, folder, "model"));
            ASSERT_TRUE(in.ok) << in.error;
            // Compared inside EXPECT_TRUE so that a failure does not print two whole encoded
            // files.
            EXPECT_TRUE(v10_encode(in.model.model) == expected);
        }
    });
}

// The phases and counts a Progress hands to its function (the page's
// progress bar), in order; written by note_progress.
struct ProgressSeen {
    // A copy of the text, so the record does not depend on how long the pointer handed over stays
    // valid.
    std::string what;
    size_t done, total;
};
// Global because note_progress has no parameter through which a test could pass its own list.
// Whoever records must clear it first.
std::vector<ProgressSeen> progress_seen;

void note_progress(const char* what, size_t done, size_t total) { progress_seen.push_back({what, done, total}); }

TEST(ImportProgress, HandsEachPhaseToAFunctionAtOnceWithinItsCountAndChangesNothing)
{
    std::string folder = test::make_temp_dir();
    for (Form form : {Form::obj, Form::stl_binary, Form::ply_ascii, Form::glb}) {
        SCOPED_TRACE(import_test::form_name(form));
        std::string path = import_test::write_model(import_test::torus_knot(), form, folder, "knot");
        // The import without progress, against which the reported one is compared byte for byte.
        Imported quiet = import_file(path);
        ASSERT_TRUE(quiet.ok) << quiet.error;
        // Drops what the previous format left, or its phases would be searched along with this
        // one's.
        progress_seen.clear();
        // The options hold only a pointer to this, so it has to live until import_file returns.
        Progress progress(note_progress);
        ImportOptions options;
        options.progress = &progress;
        Imported shown = import_file(path, options);
        ASSERT_TRUE(shown.ok) << shown.error;
        EXPECT_TRUE(v10_encode(shown.model.model) == v10_encode(quiet.model.model));
        // A quick import is shown too: the function has every phase from
        // the start, the simplification's among them, in order.
        std::vector<std::string> phases;
        // Runs of reports from the same phase become one entry: welding, welding, simplifying
        // gives two. A phase that came back after another would be listed again.
        for (const ProgressSeen& p : progress_seen) {
            if (phases.empty() || phases.back() != p.what)
                phases.push_back(p.what);
            // A total of 0 gives no bound to hold the count against, so such reports are left out
            // of this check.
            if (p.total > 0) {
                EXPECT_LE(p.done, p.total) << p.what;
            }
        }
        // The place of a phase's first entry, or phases.size() if it never came: among six entries
        // a missing one gives 6.
        auto at = [&](const char* what) { return std::find(phases.begin(), phases.end(), what) - phases.begin(); };
        // Only this phase is checked for presence. The two comparisons below cover the others,
        // since a missing phase has the largest place and cannot be less than the next one.
        ASSERT_LT(at("colouring"), static_cast<long>(phases.size()));
        EXPECT_LT(at("welding"), at("simplifying"));
        EXPECT_LT(at("simplifying"), at("colouring"));
    }
}

TEST(ImportedModels, FlatFacesComeOutAsFewPolygons)
{
    // Four walls, two gables in the walls' planes, two roof slopes and a
    // floor: seven flat faces, each written as a grid of triangles.
    constexpr size_t FLAT_FACES = 7;
    std::string folder = test::make_temp_dir();
    TestMesh house = import_test::house(false);
    // Binary STL writes out the corners of each triangle anew, so neighbouring triangles share no
    // indices and have to be joined by position before a flat face can become one polygon.
    Imported in = import_file(import_test::write_model(house, Form::stl_binary, folder, "house"));
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_GT(house.triangles.size(), 100 * FLAT_FACES);
    // Up to two polygons for each flat face, 14 in all, from more than 700 triangles. Fewer than 7
    // would mean that a face was lost or merged with one in another plane.
    EXPECT_LE(in.model.model.polygons.size(), 2 * FLAT_FACES);
    EXPECT_GE(in.model.model.polygons.size(), FLAT_FACES);
    for (const ModelPolygon& p : in.model.model.polygons)
        EXPECT_LE(p.index.size(), static_cast<size_t>(MAX_POLY_VERTS));
}

TEST(ImportedModels, ColoursBecomeTheNearestRampInEveryFormatThatHasThem)
{
    constexpr int BROWN = 8, RED = 2;
    std::string folder = test::make_temp_dir();
    TestMesh house = import_test::house(true);
    // Filled by the first format that has colours; the later ones must encode to the same bytes.
    std::string expected;
    for (Form form : import_test::ALL_FORMS) {
        if (form == Form::stl_binary || form == Form::stl_ascii)
            continue;  // STL has no colours
        SCOPED_TRACE(import_test::form_name(form));
        Imported in = import_file(import_test::write_model(house, form, folder, "house"));
        ASSERT_TRUE(in.ok) << in.error;
        std::map<int, int> ramps;
        for (const ModelPolygon& p : in.model.model.polygons)
            ramps[p.color]++;
        // Has to come before the two lookups below: operator[] on a map inserts a missing key, and
        // a ramp that never appeared would then be counted in the size.
        EXPECT_EQ(ramps.size(), 2u);
        EXPECT_GT(ramps[BROWN], 0);
        EXPECT_GT(ramps[RED], 0);
        if (expected.empty())
            expected = v10_encode(in.model.model);
        EXPECT_TRUE(v10_encode(in.model.model) == expected);
    }
    // STL: one ramp, the default or --color's.
    std::string stl = import_test::write_model(house, Form::stl_binary, folder, "house");
    Imported plain = import_file(stl);
    // The same STL again with a ramp chosen, to show that the option replaces the default on each
    // polygon.
    ImportOptions blue;
    blue.color = 12;
    Imported coloured = import_file(stl, blue);
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_TRUE(coloured.ok) << coloured.error;
    for (const ModelPolygon& p : plain.model.model.polygons)
        EXPECT_EQ(p.color, DEFAULT_IMPORT_RAMP);
    for (const ModelPolygon& p : coloured.model.model.polygons)
        EXPECT_EQ(p.color, 12);
}

// The mean colour of a glTF base colour texture, times its factor.
TEST(ImportedModels, GltfTextureMeanTimesTheFactorGivesTheRamp)
{
    std::string folder = test::make_temp_dir();
    // Half the texels blue's brightest shade, half white: the mean in linear
    // light, times a factor that keeps only blue, is still a blue.
    constexpr int BLUE = 12, WHITE = 15, SIDE = 4;
    // Palette indices. A ramp's first entry is its brightest shade, so with sixteen shades blue is
    // 12 * 16 = 192 and white 15 * 16 = 240. Odd texels are blue and even ones white, eight of
    // each.
    std::vector<uint8_t> texels(SIDE * SIDE);
    for (int i = 0; i < SIDE * SIDE; i++)
        texels[i] = static_cast<uint8_t>(SHADE_LEVELS * (i % 2 ? BLUE : WHITE));
    std::string error;
    ASSERT_TRUE(write_indexed_png(folder + "/texture.png", texels.data(), SIDE, SIDE, palette, error)) << error;
    // Three points of three floats, 9 * 4 = 36 bytes, which must agree with the byteLength and the
    // count of 3 in the glTF below. Without indices the three points are one triangle.
    test::write_file(folder + "/tri.bin", import_test::float_bytes({0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // The strings go into the JSON as they are, so the name must need no escaping and the factor
    // must be a complete array. The mesh has no texture coordinates: the mean colour does not need
    // them.
    auto gltf = [](const std::string& image_uri, const char* factor) {
        return std::string("{\"asset\":{\"version\":\"2.0\"},\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},"
                           "\"material\":0}]}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":") +
               factor + ",\"baseColorTexture\":{\"index\":0}}}],\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"" +
               image_uri + "\"}],\"buffers\":[{\"byteLength\":36,\"uri\":\"tri.bin\"}],\"bufferViews\":[{\"buffer\":0,"
               "\"byteLength\":36}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\"}]}";
    };
    // The factor holds red and green to at most 0.05 of full light whatever the texture's mean is,
    // while blue passes whole.
    test::write_file(folder + "/blue.gltf", gltf("texture.png", "[0.05,0.05,1,1]"));
    Imported in = import_file(folder + "/blue.gltf");
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_EQ(in.model.model.polygons[0].color, BLUE);
    // The same texture with a factor that changes nothing. If only the blue texels were taken,
    // this would come out blue too.
    test::write_file(folder + "/white.gltf", gltf("texture.png", "[1,1,1,1]"));
    in = import_file(folder + "/white.gltf");
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_NE(in.model.model.polygons[0].color, BLUE) << "the white half of the texture counts";
    // A texture that cannot be decoded leaves the factor alone, and says so.
    test::write_file(folder + "/texture.png", "not an image");
    // The texture was overwritten just above, after both imports that need it. Red can now come
    // only from the factor.
    test::write_file(folder + "/red.gltf", gltf("texture.png", "[0.8,0.05,0.05,1]"));
    in = import_file(folder + "/red.gltf");
    ASSERT_TRUE(in.ok) << in.error;
    EXPECT_EQ(in.model.model.polygons[0].color, 2);
    // Fatal, since the first warning is read next; exactly one also means the bad image is not
    // reported twice.
    ASSERT_EQ(in.model.report.loader_warnings.size(), 1u);
    EXPECT_NE(in.model.report.loader_warnings[0].find("image 0 is not an image"), std::string::npos);
}

TEST(ImportedModels, StandOnTheGroundOrLieBelowTheEyeInFrontOfTheStartCameraFillingTheView)
{
    for_each_imported_model([](const TestMesh&, const Imported& in, const std::string&) {
        const Model& m = in.model.model;
        // The camera looks at the model from the side of larger y, so the nearest vertex is the
        // one with the largest y. Index 2 is the height.
        int lowest = m.vertices[0][2], highest = lowest, nearest = m.vertices[0][1];
        for (const auto& v : m.vertices) {
            lowest = std::min(lowest, v[2]);
            highest = std::max(highest, v[2]);
            nearest = std::max(nearest, v[1]);
        }
        // Seen from the front it stands on the ground; seen from a little
        // above, its top is below the eye.
        if (in.model.report.from_above) {
            // The test takes z 0 as the height of the eye.
            EXPECT_LT(highest, 0);
        } else {
            EXPECT_EQ(lowest, GROUND_Z);
        }
        // A few seconds' flight ahead, not a minute's.
        EXPECT_GT(START_CAMERA_Y - nearest, 300);
        EXPECT_LT(START_CAMERA_Y - nearest, 1500);
        ASSERT_TRUE(load_scene(m));
        render_from({0, START_CAMERA_Y, 0, 0});
        // The box starts inside out, so the first drawn pixel sets all four sides. If nothing is
        // drawn, right stays at -1, which the check after the loop catches.
        int left = SCREEN_WIDTH, right = -1, top = SCREEN_HEIGHT, bottom = -1;
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < SCREEN_WIDTH; x++)
                if (back_buffer[y * SCREEN_WIDTH + x]) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing in the first view";
        // No drawn pixel may lie on the outermost column or row, where the model could have been
        // cut off by the edge of the screen.
        EXPECT_GT(left, 0);
        EXPECT_LT(right, SCREEN_WIDTH - 1);
        EXPECT_GT(top, 0);
        EXPECT_LT(bottom, SCREEN_HEIGHT - 1);
        // From above it has the rows below the centre alone.
        int rows = in.model.report.from_above ? (SCREEN_HEIGHT - SCREEN_CENTER_Y) * 2 / 3 : SCREEN_HEIGHT / 2;
        if (in.model.report.from_above) {
            EXPECT_GT(top, SCREEN_CENTER_Y);
        }
        // One direction is enough, as a tall, narrow model cannot fill the width without running
        // off the top.
        EXPECT_TRUE(right - left > SCREEN_WIDTH / 2 || bottom - top > rows)
            << "the model fills only " << right - left << " x " << bottom - top << " pixels";
    });
}

// The ramp a model without colours gets shows its shades far apart: none
// of the grey ramps spreads its sixteen shades wider.
TEST(ImportedModels, TheDefaultRampsShadesAreEasyToTellApart)
{
    // The sum of the three channels at the ramp's brightest entry less that at its darkest. With
    // sixteen shades, ramp 2 uses entries 32 and 47. The bytes are widened to int, so the
    // subtraction cannot wrap.
    auto spread = [](int ramp) {
        const uint8_t* bright = palette[ramp * SHADE_LEVELS];
        const uint8_t* dark = palette[ramp * SHADE_LEVELS + SHADE_LEVELS - 1];
        return bright[0] + bright[1] + bright[2] - dark[0] - dark[1] - dark[2];
    };
    for (int grey : {1, 9, 11, 15})
        EXPECT_GE(spread(DEFAULT_IMPORT_RAMP), spread(grey)) << "grey ramp " << grey;
}

TEST(ObjNumbers, AreRefusedWithTheLineAndItsText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"v 0 0 0\nv 1 0 0\nv nan 0 0\nf 1 2 3\n", "line 3: \"v nan 0 0\": the coordinate \"nan\" is not a finite number"},
        {"v 0 0 0\nv inf 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: \"v inf 0 0\": the coordinate \"inf\" is not a finite number"},
        {"v a b c\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: \"v a b c\": the coordinate \"a\" is not a finite number"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 99999999999\n",
         "line 4: \"f 1 2 99999999999\": the face names vertex 99999999999, but the file has 3 vertices"},
        {"v 0 0 0\nv 1e308 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: \"v 1e308 0 0\": the coordinate \"1e308\" is too large"},
        {"v 0 0 0\nv 1e999 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: \"v 1e999 0 0\": the coordinate \"1e999\" is too large"},
        {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 0\n", "line 4: \"f 1 2 0\": the face names vertex 0"},
        {"v 0 0 0\nv 1 0 0\nf -3 1 2\nv 0 1 0\n", "line 3: \"f -3 1 2\": the face names vertex -3, but only 2 vertices"},
        {"v 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: \"v 0 0\": a vertex needs three coordinates"},
        {"# cube\r\nv 0 0 0\r\nv 1 0 0\r\nv 0 1 x\r\nf 1 2 3\r\n", "line 4: \"v 0 1 x\""},
    };
    for (const auto& [obj, says] : cases) {
        SCOPED_TRACE(obj);
        ImportedModel out;
        std::string error;
        EXPECT_FALSE(import_obj_text(obj, ImportOptions{}, out, error));
        // Searched for, not compared whole, because some entries hold only the beginning of the
        // message.
        EXPECT_NE(error.find(says), std::string::npos) << error;
    }
    // The command names the file too.
    std::string folder = test::make_temp_dir();
    // The first case again, through the command, which must put its own name and the file's before
    // the same text.
    test::write_file(folder + "/n.obj", cases[0].first);
    test::RunResult r = model_test::v10({"from-obj", "n.obj", "-o", "n.v10"}, folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(std::string("v10 from-obj: n.obj: ") + cases[0].second), std::string::npos) << r.err;
}

TEST(MaterialLibraries, AreReadOnlyFromInsideTheModelsFolder)
{
    // The other folder lies beside the model's and its library really exists, so a refusal is due
    // to the place and not to a missing file.
    std::string root = test::make_temp_dir();
    std::string folder = root + "/model", outside = root + "/other";
    std::filesystem::create_directories(folder + "/mats");
    std::filesystem::create_directories(outside);
    // The same text is written outside and inside the folder, so the polygon's ramp tells whether
    // a library was read.
    const std::string red = "newmtl m\nKd 0.9 0.25 0.25\n";
    test::write_file(outside + "/o.mtl", red);
    test::write_file(folder + "/mats/ok.mtl", red);
    // The link itself lies inside the folder; only following it shows that its target does not.
    std::filesystem::create_symlink(outside + "/o.mtl", folder + "/link.mtl");
    // Opening a pipe for reading normally waits for a writer, and here there is none, so a reader
    // that simply opened it would hang the test.
    ASSERT_EQ(mkfifo((folder + "/fifo.mtl").c_str(), 0600), 0);
    test::write_file(folder + "/big.mtl", "");
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(folder + "/big.mtl", MAX_MATERIAL_BYTES + 1);
    const std::pair<std::string, const char*> skipped[] = {
        {"../other/o.mtl", "lies outside the model's folder"},
        {outside + "/o.mtl", "an absolute path"},
        {"../../../../../../dev/zero", "lies outside the model's folder"},
        {"link.mtl", "leads outside the model's folder"},
        {"fifo.mtl", "not a regular file"},
        {"big.mtl", "larger than 16 MiB"},
        {"missing.mtl", "does not exist"},
    };
    // One triangle whose material has the name that the red library defines, so it turns red
    // exactly when that library is read.
    const std::string faces = "v 0 0 0\nv 100 0 0\nv 100 0 100\nusemtl m\nf 1 2 3\n";
    for (const auto& [library, why] : skipped) {
        SCOPED_TRACE(library);
        test::write_file(folder + "/m.obj", "mtllib " + library + "\n" + faces);
        test::RunResult r = model_test::v10({"import", "m.obj", "-o", "m.v10"}, folder);
        // A skipped library costs the model its colours, not the import: the command still
        // succeeds and writes its file.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find("warning: material library \"" + library + "\" skipped: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
        // Just one warning: the material m, left undefined by the skip, must not bring a second.
        EXPECT_NE(r.err.find("(1 warning)"), std::string::npos) << r.err;
        Model m;
        std::string error;
        ASSERT_TRUE(read_v10_file(folder + "/m.v10", m, error)) << error;
        EXPECT_EQ(m.polygons[0].color, DEFAULT_IMPORT_RAMP);
    }
    // The counterpart to the skipped cases: a library in a subfolder is read without a warning and
    // gives ramp 2. Without this, an import that ignored every library would pass.
    test::write_file(folder + "/m.obj", "mtllib mats/ok.mtl\n" + faces);
    test::RunResult r = model_test::v10({"import", "m.obj", "-o", "m.v10"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    Model m;
    std::string error;
    ASSERT_TRUE(read_v10_file(folder + "/m.v10", m, error)) << error;
    EXPECT_EQ(m.polygons[0].color, 2);
}

}  // namespace
