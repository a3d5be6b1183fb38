// The mouse camera: rates that hold, clamps, steps, the yaw wrap, the move.
#include <gtest/gtest.h>

#include "app/mouse_camera.h"
#include "platform/pc_host.h"
#include "scene/trig.h"

namespace {

// Feeds mouse counts to update_camera and compares the resulting global camera and rates, with no
// keys or frames involved. The trigonometry tables are built first because the expected positions
// are read from them. Camera and rates outlive a test, so they are reset both before and after
// each one. Within a test they carry over from pass to pass, and several expectations depend on
// that.
class CameraFlight : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_trig_tables();
        pc_reset_input();
        init_camera();
        mouse_turn = 0;
        mouse_move = 0;
    }
    void TearDown() override
    {
        init_camera();
        mouse_turn = 0;
        mouse_move = 0;
    }
    void pass(int h = 0, int v = 0)
    {
        pc_add_mouse_motion(h, v);
        update_camera();
    }
};

TEST_F(CameraFlight, StartStateAndStillness)
{
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, 0x4000000);
    EXPECT_EQ(camera.z, 0);
    pass();
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, 0x4000000);
    EXPECT_EQ(camera.yaw, 0);
}

TEST_F(CameraFlight, RatesHoldWhileTheMouseRests)
{
    pass(64, 0);
    EXPECT_EQ(camera.yaw, 2);
    for (int i = 0; i < 10; i++)
        pass();
    // A rate of 64 is 64 / 32 = 2 steps a pass: 2 from the first pass plus 10 * 2.
    EXPECT_EQ(camera.yaw, 22);
    EXPECT_EQ(mouse_turn, 64);
}

TEST_F(CameraFlight, ClampAndTheThresholdsOfAStep)
{
    pass(1000, -1000);
    EXPECT_EQ(mouse_turn, 256);
    EXPECT_EQ(mouse_move, -256);
    // The clamp acts on the stored rate, so the excess of the 1000 counts is forgotten: 256 - 32 =
    // 224.
    pass(-32, 32);
    EXPECT_EQ(mouse_turn, 224);
    EXPECT_EQ(mouse_move, -224);

    struct Case {
        int turn, yaw_step;
    };
    // Steps are the rate divided by 32, rounded down and not towards zero: 31 gives 0, but -1
    // gives -1 and -33 gives -2.
    for (Case c : {Case{-1, -1}, Case{31, 0}, Case{32, 1}, Case{-32, -1}, Case{-33, -2}, Case{256, 8}, Case{-256, -8}}) {
        init_camera();
        camera.yaw = 100;
        mouse_turn = c.turn;
        mouse_move = c.turn;
        pass();
        EXPECT_EQ(camera.yaw, 100 + c.yaw_step) << c.turn;
        // The move step follows the same rule, along (sin yaw, cos yaw).
        EXPECT_EQ(camera.y - 0x4000000, c.yaw_step * cos_table[camera.yaw]) << c.turn;
        EXPECT_EQ(camera.x, c.yaw_step * sin_table[camera.yaw]) << c.turn;
    }
}

TEST_F(CameraFlight, YawWrapsWithoutCarryingTheOvershoot)
{
    struct Case {
        int start, turn, expected;
    };
    // Overshoot lands on the edge: 1020 + 8 gives 0, not 4, and 3 - 8 gives 1023, not 1019. The
    // last case reaches 1023 exactly without wrapping.
    for (Case c : {Case{1023, 32, 0}, Case{0, -32, 1023}, Case{1020, 256, 0}, Case{3, -256, 1023}, Case{1015, 256, 1023}}) {
        camera.yaw = c.start;
        mouse_turn = c.turn;
        pass();
        EXPECT_EQ(camera.yaw, c.expected) << c.start << " + " << (c.turn >> 5);
    }
}

TEST_F(CameraFlight, MovesAlongTheHeading)
{
    mouse_move = 256;  // step 8, backward at yaw 0: +y
    pass();
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, 0x4000000 + 8 * 65536);
    mouse_move = -256;
    pass();
    EXPECT_EQ(camera.y, 0x4000000);  // forward at the start heading: -y
    // A quarter turn: moving forward goes along -x... the yaw is updated first.
    camera.yaw = 248;
    // mouse_move still holds -256 from above, so this pass turns 248 + 8 = 256 and then moves 8
    // units along the new heading.
    mouse_turn = 256;
    pass();
    EXPECT_EQ(camera.yaw, 256);
    EXPECT_EQ(camera.x, -8 * 65536);
    EXPECT_EQ(camera.y, 0x4000000);
}

TEST_F(CameraFlight, PositionWrapsFarFromTheOrigin)
{
    camera.y = 0x7FFF0000;  // 32767.0
    mouse_move = 256;
    pass();
    EXPECT_EQ(camera.y, static_cast<Fixed>(0x80070000u));  // +8 wraps to -32761.0
}

}  // namespace
