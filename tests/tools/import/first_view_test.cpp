// The first view of an imported model: a box from three-quarters and a
// little above, flat fronts and round models from the front, and --turn.
#include <gtest/gtest.h>

#include <map>

#include "app/mouse_camera.h"
#include "display/video.h"
#include "pipeline/pipeline.h"
#include "scene/tables.h"
#include "tests/tools/model_support.h"
#include "tools/import/obj_read.h"

namespace {

// Pixels of each ramp in the first frame.
std::map<int, int> first_frame_ramps(const Model& m)
{
    model_test::load_scene(m);
    init_camera();
    render_frame();
    std::map<int, int> ramps;
    for (int i = 0; i < SCREEN_BYTES; i++)
        if (back_buffer[i])
            ramps[back_buffer[i] / SHADE_LEVELS]++;
    return ramps;
}

// A box of 2 x 2 x 2 in OBJ (y up), each side its own ramp: the front
// (+z) red, the top (+y) yellow, the box's own right side (-x, on the
// left of one facing it) orange, the others blue, pink and green.
constexpr int FRONT = 2, RIGHT = 13, TOP = 4;
const std::string BOX =
    "mtllib box.mtl\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "usemtl color_12\nf 1 4 3 2\nusemtl color_14\nf 1 2 6 5\nusemtl color_3\nf 2 3 7 6\n"
    "usemtl color_4\nf 3 4 8 7\nusemtl color_13\nf 4 1 5 8\nusemtl color_2\nf 5 6 7 8\n";
constexpr int SEEN = 30;  // pixels that make a face seen

// The box's materials; a material named color_N keeps ramp N.
ImportOptions box_options()
{
    ImportOptions o;
    for (int n : {2, 3, 4, 12, 13, 14})
        o.mtl_text += "newmtl color_" + std::to_string(n) + "\nKd 1 1 1\n";
    return o;
}

int faces_seen(const std::map<int, int>& ramps)
{
    int seen = 0;
    for (const auto& [ramp, pixels] : ramps)
        seen += pixels >= SEEN;
    return seen;
}

TEST(FirstView, ShowsABoxFromThreeQuartersAndALittleAboveWithThreeFaces)
{
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(BOX, box_options(), out, error)) << error;
    EXPECT_TRUE(out.report.from_above);
    EXPECT_EQ(out.report.turn_degrees, 35);
    std::map<int, int> ramps = first_frame_ramps(out.model);
    EXPECT_EQ(faces_seen(ramps), 3);
    EXPECT_GE(ramps[FRONT], SEEN);
    EXPECT_GE(ramps[TOP], SEEN);
    // Turned counter-clockwise, less than half-way: its right side shows,
    // less than its front.
    EXPECT_GE(ramps[RIGHT], SEEN);
    EXPECT_GT(ramps[FRONT], ramps[RIGHT]);
}

TEST(FirstView, KeepsFlatFrontsAndTheGivenTurnFromTheFront)
{
    // A wall facing the front shows most of itself from the front.
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text("v -1 0 0\nv 1 0 0\nv 1 1 0\nv -1 1 0\nf 1 2 3 4\n", ImportOptions{}, out, error))
        << error;
    EXPECT_FALSE(out.report.from_above);
    EXPECT_EQ(out.report.turn_degrees, 0);
    // --turn 0: the box face-on, its front alone.
    ImportOptions front = box_options();
    front.turn = 0;
    ASSERT_TRUE(import_obj_text(BOX, front, out, error)) << error;
    EXPECT_FALSE(out.report.from_above);
    std::map<int, int> ramps = first_frame_ramps(out.model);
    EXPECT_EQ(faces_seen(ramps), 1);
    EXPECT_GE(ramps[FRONT], SEEN);
    // --turn 90: the right side toward the camera (and the top, from above).
    ImportOptions side = box_options();
    side.turn = 90;
    ASSERT_TRUE(import_obj_text(BOX, side, out, error)) << error;
    ramps = first_frame_ramps(out.model);
    EXPECT_EQ(faces_seen(ramps), out.report.from_above ? 2 : 1);
    EXPECT_GE(ramps[RIGHT], SEEN);
    EXPECT_LT(ramps[FRONT], SEEN);
}

TEST(FirstView, KeepOriginTurnsOnlyWhenAsked)
{
    const std::string obj = "v 100 0 0\nv 0 100 0\nv 0 0 100\nf 1 2 3\n";
    ImportOptions o;
    o.scale = 1;
    o.keep_origin = true;
    o.z_up = true;
    ImportedModel out;
    std::string error;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    EXPECT_EQ(out.report.turn_degrees, 0);
    // z up: the file's x becomes -x; turned a quarter counter-clockwise
    // seen from above, -x becomes -y.
    EXPECT_EQ(out.model.vertices[0], (std::array<int, 3>{-100, 0, 0}));
    o.turn = 90;
    ASSERT_TRUE(import_obj_text(obj, o, out, error)) << error;
    EXPECT_EQ(out.model.vertices[0], (std::array<int, 3>{0, -100, 0}));
}

TEST(FirstView, TurnTakesDegreesWithinATurn)
{
    std::string folder = test::make_temp_dir();
    test::write_file(folder + "/box.obj", BOX);
    for (const char* bad : {"abc", "400", "-361", "", " 5", "nan"}) {
        SCOPED_TRACE(bad);
        test::RunResult r = model_test::v10({"import", "box.obj", "--turn", bad, "-o", "box.v10"}, folder);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--turn takes a number of degrees from -360 to 360"), std::string::npos) << r.err;
    }
    test::RunResult r = model_test::v10({"import", "box.obj", "--turn", "-30.5", "-o", "box.v10"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(FirstView, IsDescribedByTheImport)
{
    std::string folder = test::make_temp_dir();
    test::write_file(folder + "/box.obj", BOX);
    test::RunResult r = model_test::v10({"import", "box.obj", "-o", "box.v10"}, folder);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("v10 import: box.obj: first view: from three-quarters and a little above (turned 35 degrees), "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(" pixels of the 320 x 200 screen\n"), std::string::npos) << r.err;
    // A sheet facing away: seen from behind, given a back face.
    test::write_file(folder + "/wall.obj", "v -1 0 0\nv 1 0 0\nv 1 1 0\nv -1 1 0\nf 4 3 2 1\n");
    r = model_test::v10({"import", "wall.obj", "-o", "wall.v10"}, folder);
    EXPECT_NE(r.err.find("first view: from the front, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; 1 polygon of its open surface seen from behind, each given a back face\n"),
              std::string::npos)
        << r.err;
    r = model_test::v10({"import", "wall.obj", "--one-sided", "-o", "wall.v10"}, folder);
    EXPECT_NE(r.err.find("; 1 polygon of its open surface seen from behind, not drawn\n"), std::string::npos) << r.err;
}

}  // namespace
