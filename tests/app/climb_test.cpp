// The climb and the pitch: rates that hold, the brake, the height's limits
// and the pitch's, and the flight keys only as extended keys.
#include <gtest/gtest.h>

#include <random>

#include "app/mouse_camera.h"
#include "app/viewer.h"
#include "hosts/common/input_to_pc.h"
#include "platform/flight_readout.h"
#include "platform/pc_host.h"
#include "scene/tables.h"
#include "scene/trig.h"

namespace {

constexpr Fixed UNIT = FIXED_ONE;

class Climb : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_trig_tables();
        reset();
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        pc_reset_input();
        init_camera();
        mouse_turn = mouse_move = climb_rate = flight_key = 0;
        height_floor = 0;
        quit_requested = 0;
    }
    // One pass of the frame loop without its frame: the key test, the camera.
    static void pass()
    {
        test_key();
        update_camera();
    }
    // An extended key pressed, and the two passes that read it.
    static void press(int scan)
    {
        pc_push_key(0);
        pc_push_key(static_cast<uint8_t>(scan));
        pass();
        pass();
    }
};

TEST_F(Climb, TheClimbRateStepsHoldsAndStopsLikeTheMouseRates)
{
    press(SCAN_PAGE_UP);
    EXPECT_EQ(climb_rate, 32);
    EXPECT_EQ(camera.z, 1 * UNIT);  // the pass that read the scan code climbed already
    for (int i = 0; i < 10; i++)
        pass();
    EXPECT_EQ(camera.z, 11 * UNIT) << "the rate holds while nothing is pressed";
    for (int i = 0; i < 20; i++)
        press(SCAN_PAGE_UP);
    EXPECT_EQ(climb_rate, 256) << "clamped like the mouse rates";
    Fixed before = camera.z;
    pass();
    EXPECT_EQ(camera.z - before, 8 * UNIT);
    press(SCAN_CENTRE);  // what the hosts' brake sends
    EXPECT_EQ(climb_rate, 0);
    before = camera.z;
    pass();
    EXPECT_EQ(camera.z, before);
    press(SCAN_PAGE_DOWN);
    EXPECT_EQ(climb_rate, -32);
    pass();
    EXPECT_EQ(camera.z, before - 2 * UNIT);
    // The mouse flight goes on as it was, untouched by the climb.
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, CAMERA_START_Y);
    EXPECT_EQ(camera.yaw, 0);
    EXPECT_EQ(pc_flight_readout().height, fixed_to_int(camera.z));
    EXPECT_EQ(pc_flight_readout().climb, -32);
}

TEST_F(Climb, AtALimitTheHeightStopsAndTheClimbRateIsZero)
{
    height_floor = -100 * UNIT;
    camera.z = -95 * UNIT;
    climb_rate = -256;
    update_camera();
    EXPECT_EQ(camera.z, -100 * UNIT);
    EXPECT_EQ(climb_rate, 0);
    // Small rates still step one unit a pass (rounded down), and stop at the floor too.
    climb_rate = -1;
    update_camera();
    EXPECT_EQ(camera.z, -100 * UNIT);
    EXPECT_EQ(climb_rate, 0);

    camera.z = HEIGHT_CEILING - 3 * UNIT;
    climb_rate = 256;
    update_camera();
    EXPECT_EQ(camera.z, HEIGHT_CEILING);
    EXPECT_EQ(climb_rate, 0);
    climb_rate = 31;  // below a step: holds, moves nothing
    update_camera();
    EXPECT_EQ(camera.z, HEIGHT_CEILING);
    EXPECT_EQ(climb_rate, 31);
}

TEST_F(Climb, TheFloorIsTheModelsLowestPointOrTheStartHeight)
{
    struct Case {
        int16_t lowest;
        Fixed floor;
    };
    for (Case c : {Case{-100, -100 * UNIT}, Case{250, 0}, Case{-32768, -32768 * UNIT}}) {
        vertex_count = 2;
        vertex_table[0].z = (c.lowest + 500) * UNIT;
        vertex_table[1].z = c.lowest * UNIT;
        init_height_limits();
        EXPECT_EQ(height_floor, c.floor) << c.lowest;
    }
    vertex_count = 0;
    init_height_limits();
    EXPECT_EQ(height_floor, 0);
}

TEST_F(Climb, ThePitchStepsWithinItsLimitAndLevels)
{
    press(SCAN_HOME);
    EXPECT_EQ(camera.pitch, PITCH_STEP);
    EXPECT_EQ(pc_flight_readout().pitch, PITCH_STEP);
    for (int i = 0; i < 40; i++)
        press(SCAN_HOME);
    EXPECT_EQ(camera.pitch, PITCH_UP_LIMIT);
    press(SCAN_DELETE);
    EXPECT_EQ(camera.pitch, 0);
    press(SCAN_END);
    EXPECT_EQ(camera.pitch, ANGLE_STEPS - PITCH_STEP) << "an Angle indexes the tables: 0..1023";
    EXPECT_EQ(pc_flight_readout().pitch, -PITCH_STEP);
    for (int i = 0; i < 40; i++)
        press(SCAN_END);
    EXPECT_EQ(signed_pitch(camera.pitch), -PITCH_DOWN_LIMIT) << "straight down";
    EXPECT_EQ(camera.pitch, ANGLE_STEPS - PITCH_DOWN_LIMIT);
    EXPECT_EQ(climb_rate, 0);
    EXPECT_EQ(camera.z, 0);
}

TEST_F(Climb, OnlyTheSecondCodeOfAnExtendedKeySteers)
{
    // The scan codes typed as characters ("I", "Q", "G", "O", "S", "L") do nothing.
    for (int code : {SCAN_PAGE_UP, SCAN_PAGE_DOWN, SCAN_HOME, SCAN_END, SCAN_DELETE, SCAN_CENTRE}) {
        pc_push_key(static_cast<uint8_t>(code));
        pass();
    }
    EXPECT_EQ(climb_rate, 0);
    EXPECT_EQ(camera.pitch, 0);
    // Ctrl+@ (0, 3) then a lone "I": the 0 of the pair takes only the 3.
    pc_push_key(0);
    pc_push_key(3);
    pc_push_key(SCAN_PAGE_UP);
    for (int i = 0; i < 3; i++)
        pass();
    EXPECT_EQ(climb_rate, 0);
    // 0, 0, "I": the second 0 is the first pair's scan code, not a new pair.
    pc_push_key(0);
    pc_push_key(0);
    pc_push_key(SCAN_PAGE_UP);
    for (int i = 0; i < 3; i++)
        pass();
    EXPECT_EQ(climb_rate, 0);
    // The second code is still compared with ESC, as every code is.
    pc_push_key(0);
    pc_push_key(27);
    pass();
    pass();
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(Climb, TheBrakeStopsTheClimbWithTheMouseRates)
{
    start_delivery();
    deliver_motion(100, -70);
    deliver_key(0);
    deliver_key(SCAN_PAGE_UP);
    pass();
    pass();
    ASSERT_EQ(climb_rate, 32);
    ASSERT_EQ(mouse_turn, 100);
    deliver_brake();
    pass();
    pass();
    EXPECT_EQ(climb_rate, 0);
    EXPECT_EQ(mouse_turn, 0);
    EXPECT_EQ(mouse_move, 0);
    // A climb key delivered but not yet read is stopped too.
    deliver_key(0);
    deliver_key(SCAN_PAGE_UP);
    deliver_brake();
    for (int i = 0; i < 4; i++)
        pass();
    EXPECT_EQ(climb_rate, 0);
    // Without a climb the brake is motion alone, as it always was.
    deliver_brake();
    EXPECT_EQ(pc_keys_waiting(), 0);
}

// Whatever the keys and the mouse, the height stays within its limits, the
// pitch within its own, and the rates within theirs.
TEST_F(Climb, RandomKeyStreamsKeepTheHeightAndPitchWithinTheirLimits)
{
    const int codes[] = {SCAN_PAGE_UP, SCAN_PAGE_DOWN, SCAN_HOME, SCAN_END, SCAN_DELETE, SCAN_CENTRE, 0, 27 + 1, 63 + 1, 0x48};
    std::mt19937 random(31);
    int at_floor = 0, at_ceiling = 0;
    for (int trial = 0; trial < 40; trial++) {
        reset();
        height_floor = -static_cast<Fixed>(random() % 32769) * UNIT;
        // Streams that lean up or down reach the limits and push against them.
        int lean = static_cast<int>(random() % 3);
        for (int step = 0; step < 3000; step++) {
            unsigned r = random() % 16;
            if (r < 6) {
                int scan = r < 3 && lean != 2 ? (lean == 0 ? SCAN_PAGE_UP : SCAN_PAGE_DOWN)
                                              : codes[random() % std::size(codes)];
                pc_push_key(0);
                pc_push_key(static_cast<uint8_t>(scan));
            } else if (r == 6) {
                // Any other key but ESC and "?" (the help screen would wait for a key).
                auto key = static_cast<uint8_t>(random() % 256);
                pc_push_key(key == 27 || key == 63 ? 'x' : key);
            }
            if (random() % 4 == 0)
                pc_add_mouse_motion(static_cast<int32_t>(random() % 601) - 300, static_cast<int32_t>(random() % 601) - 300);
            pass();
            ASSERT_GE(camera.z, height_floor) << "trial " << trial << " step " << step;
            ASSERT_LE(camera.z, HEIGHT_CEILING) << "trial " << trial << " step " << step;
            ASSERT_LE(signed_pitch(camera.pitch), PITCH_UP_LIMIT);
            ASSERT_GE(signed_pitch(camera.pitch), -PITCH_DOWN_LIMIT);
            ASSERT_TRUE(camera.pitch >= 0 && camera.pitch < ANGLE_STEPS);
            ASSERT_LE(std::abs(climb_rate), MOUSE_RATE_LIMIT);
            ASSERT_EQ(pc_flight_readout().height, fixed_to_int(camera.z));
            at_floor += camera.z == height_floor;
            at_ceiling += camera.z == HEIGHT_CEILING;
        }
    }
    EXPECT_GT(at_floor, 0) << "the streams pressed against the floor";
    EXPECT_GT(at_ceiling, 0) << "and against the ceiling";
}

}  // namespace
