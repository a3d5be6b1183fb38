// Extreme but valid V10 files (tests/data/extreme, made by make_fixtures
// there): each loads and flies without fault, and shows what it was made
// to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/camera.h"
#include "display/video.h"
#include "fuzz/scene_checks.h"
#include "pipeline/pipeline.h"
#include "platform/pc_inside.h"
#include "scene/tables.h"
#include "scene/trig.h"
#include "scene/v10.h"
#include "test_support.h"

namespace {

// Loads boundary-case scenes through the real loader, draws them from many camera states, and
// asserts on the global scene tables and the back buffer. In the fixture, load() puts scene,
// camera and mouse input into a start state, frame() draws and checks one picture, and fly() feeds
// mouse motion through update_camera() and calls frame() after each pass. One parameterised test
// flies seven files the same way; the plain tests each examine one file for its own property. An
// ASSERT in a helper returns only from that helper, so callers wrap these calls in
// ASSERT_NO_FATAL_FAILURE to stop as well.
const std::string EXTREME_DIR = std::string(TEST_DATA_DIR) + "/extreme/";
constexpr int HALF_TURN = ANGLE_STEPS / 2;

struct Motion {
    int passes;
    int32_t horizontal, vertical;  // given on the first of the passes
};

// Full speed ahead, a long right turn, then backward while turning left.
const Motion FLIGHT[] = {{40, 0, -256}, {80, 96, 0}, {80, -192, 512}};

// Camera positions at the ends of the coordinate range, and the start.
const std::pair<Fixed, Fixed> SWEEP_POSITIONS[] = {
    {0, CAMERA_START_Y},
    {0, 0},
    {int_to_fixed(32767), int_to_fixed(-32768)},
    {int_to_fixed(-32768), int_to_fixed(32767)},
    {static_cast<Fixed>(0x7FFFFFFF), static_cast<Fixed>(0x80000000u)},
};
// With 1024 angle steps this gives 16 headings at each of the five positions, so 80 frames per
// file.
constexpr int SWEEP_YAW_STEP = 64;

class Extreme : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once before a suite's first test, so each load and frame finds the tables already
        // built.
        build_row_table();
        build_trig_tables();
    }

    void load(const std::string& name)
    {
        clear_scene();
        // Starts empty so that the failure text below is a valid string even if nothing gets
        // written to it.
        char message[V10_MESSAGE_SIZE] = "";
        ASSERT_EQ(v10_load_file((EXTREME_DIR + name).c_str(), message, sizeof message), V10Result::loaded)
            << name << ": " << message;
        // The checks return a description of the fault, so an empty string means a pass and
        // anything else is printed as the reason.
        ASSERT_EQ(checks::loaded_scene_fault(), "") << name;
        compute_face_normals();
        init_light();
        init_camera();
        // The mouse rates are globals that outlive a test; without this reset, motion from an
        // earlier flight would keep moving the camera in the next one.
        mouse_turn = 0;
        mouse_move = 0;
        pc_reset_input();
    }

    void frame(const std::string& when)
    {
        render_frame();
        ASSERT_EQ(checks::frame_fault(), "") << when;
        ASSERT_EQ(checks::reference_fault(), "") << when;
    }

    void fly(const Motion* motions, size_t count)
    {
        for (size_t m = 0; m < count; m++)
            for (int pass = 0; pass < motions[m].passes; pass++) {
                // Motion goes in once, before the update that consumes it. The rate then persists,
                // so the remaining passes keep moving without further input; the half-turn test
                // depends on this.
                if (pass == 0)
                    pc_add_mouse_motion(motions[m].horizontal, motions[m].vertical);
                update_camera();
                // The camera is checked before drawing, so a bad camera state is reported as such
                // and not as a bad frame.
                ASSERT_EQ(checks::camera_fault(), "");
                ASSERT_NO_FATAL_FAILURE(frame("pass " + std::to_string(pass) + " of motion " + std::to_string(m)));
            }
    }
};

bool is_visible(int polygon)
{
    // Only the first visible_count entries belong to the current frame, so the search stops there
    // and treats reaching that end as not visible.
    return std::find(visible_list, visible_list + visible_count, polygon) != visible_list + visible_count;
}

class EveryFixture : public Extreme, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryFixture, LoadsAndFliesWithoutFault)
{
    ASSERT_NO_FATAL_FAILURE(load(GetParam()));
    ASSERT_NO_FATAL_FAILURE(frame("first frame"));
    ASSERT_NO_FATAL_FAILURE(fly(FLIGHT, std::size(FLIGHT)));
    for (auto [x, y] : SWEEP_POSITIONS)
        for (Angle yaw = 0; yaw < ANGLE_STEPS; yaw += SWEEP_YAW_STEP) {
            // Only x, y and yaw are overwritten; the rest of the camera carries over from the end
            // of the flight. No update_camera() runs here, so each frame is drawn from exactly
            // these values.
            camera.x = x;
            camera.y = y;
            camera.yaw = yaw;
            ASSERT_NO_FATAL_FAILURE(frame("camera (" + std::to_string(x) + ", " + std::to_string(y) + "), yaw " +
                                          std::to_string(yaw)));
        }
}

INSTANTIATE_TEST_SUITE_P(Extreme, EveryFixture,
                         ::testing::Values("corners.v10", "near_plane.v10", "shared_vertex.v10", "thousand_visible.v10",
                                           "all_behind.v10", "capacity_city.v10", "largest.v10"),
                         [](const auto& info) {
                             // Test names may not contain a dot, so the extension is cut:
                             // "corners.v10" becomes "corners".
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(Extreme, CornersHoldBothEndsOfEveryAxis)
{
    ASSERT_NO_FATAL_FAILURE(load("corners.v10"));
    // Pointers to members let one loop body check x, y and z in turn.
    for (Fixed Vertex::*axis : {&Vertex::x, &Vertex::y, &Vertex::z}) {
        auto [low, high] = std::minmax_element(vertex_table, vertex_table + vertex_count,
                                               [axis](const Vertex& a, const Vertex& b) { return a.*axis < b.*axis; });
        // These are the limits of the signed 16-bit words that hold coordinates in the file.
        EXPECT_EQ((*low).*axis, int_to_fixed(-32768));
        EXPECT_EQ((*high).*axis, int_to_fixed(32767));
    }
}

// From the start camera, polygons 0 and 1 are a zigzag of 20 vertices
// alternating across the near plane, in both windings; 2 and 3 a convex
// 20-gon with one vertex behind it.
TEST_F(Extreme, TwentyVertexOutlinesClipIntoThirtyAndTwentyOnePoints)
{
    ASSERT_NO_FATAL_FAILURE(load("near_plane.v10"));
    ASSERT_NO_FATAL_FAILURE(frame("start camera"));
    // In the zigzag 10 of the 20 vertices lie in front and all 20 edges cross the plane, each
    // crossing adding a point: 10 + 20 = 30.
    EXPECT_EQ(polygon_table[0].clip_count, MAX_CLIP_VERTS);
    EXPECT_EQ(polygon_table[1].clip_count, MAX_CLIP_VERTS);
    // Here 19 vertices are kept and the two edges next to the one behind each add a crossing: 19 +
    // 2 = 21.
    EXPECT_EQ(polygon_table[2].clip_count, MAX_POLY_VERTS + 1);
    EXPECT_EQ(polygon_table[3].clip_count, MAX_POLY_VERTS + 1);
    EXPECT_NE(is_visible(0), is_visible(1));  // one winding faces the camera
    EXPECT_NE(is_visible(2), is_visible(3));
    EXPECT_GT(test::lit_pixels(std::string(back_buffer, back_buffer + SCREEN_BYTES)), 0u);
}

TEST_F(Extreme, TheLargestModelLoadsWholeAndItsTrailingBytesAreNotRead)
{
    // Proves that the file really has bytes past the limit; otherwise the load below would say
    // nothing about trailing data.
    EXPECT_GT(test::read_file(EXTREME_DIR + "largest.v10").size(), V10_MAX_BYTES);
    ASSERT_NO_FATAL_FAILURE(load("largest.v10"));
    EXPECT_EQ(vertex_count, MAX_VERTICES);
    ASSERT_EQ(polygon_count, MAX_POLYGONS);
    for (int i = 0; i < polygon_count; i++)
        EXPECT_EQ(polygon_table[i].count, MAX_POLY_VERTS) << "polygon " << i;
}

TEST_F(Extreme, EveryPolygonSharesVertexZero)
{
    ASSERT_NO_FATAL_FAILURE(load("shared_vertex.v10"));
    ASSERT_EQ(polygon_count, MAX_POLYGONS);
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        // The search covers just the p.count indices in use, so a zero in an unused slot cannot
        // satisfy the test.
        EXPECT_NE(std::find(p.index, p.index + p.count, 0), p.index + p.count) << "polygon " << i;
    }
}

// The grid spans model x -600..600 and z -300..420 at depth 1024, which
// projects to columns 10..309 and rows 15..194 exactly.
TEST_F(Extreme, ThousandPolygonsAllVisibleAtOnceCoverTheirRectangle)
{
    ASSERT_NO_FATAL_FAILURE(load("thousand_visible.v10"));
    ASSERT_NO_FATAL_FAILURE(frame("start camera"));
    EXPECT_EQ(visible_count, MAX_POLYGONS);
    size_t wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // The upper bounds are exclusive: 300 columns by 180 rows, 54000 pixels expected to be
            // non-zero.
            bool inside = x >= 10 && x < 310 && y >= 15 && y < 195;
            // Counts gaps inside the rectangle and spill outside it alike, and yields one total
            // instead of a failure per pixel.
            wrong += inside != (back_buffer[y * SCREEN_WIDTH + x] != 0);
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(Extreme, NothingBehindTheCameraIsDrawnUntilItTurnsAround)
{
    ASSERT_NO_FATAL_FAILURE(load("all_behind.v10"));
    ASSERT_NO_FATAL_FAILURE(frame("start camera"));
    for (int i = 0; i < polygon_count; i++)
        EXPECT_EQ(polygon_table[i].clip_count, 0) << "polygon " << i;
    EXPECT_EQ(visible_count, 0);
    EXPECT_EQ(test::lit_pixels(std::string(back_buffer, back_buffer + SCREEN_BYTES)), 0u);

    // 512 / 8 = 64 passes, and 64 passes of 8 steps land exactly on 512, which the equality check
    // on yaw needs.
    const Motion half_turn[] = {{HALF_TURN / 8, MOUSE_RATE_LIMIT, 0}};  // 8 steps a pass
    ASSERT_NO_FATAL_FAILURE(fly(half_turn, 1));
    EXPECT_EQ(camera.yaw, HALF_TURN);
    EXPECT_GT(visible_count, 0);
    EXPECT_GT(test::lit_pixels(std::string(back_buffer, back_buffer + SCREEN_BYTES)), 0u);
}

}  // namespace
