// The hosts' mirror of the program's mouse rates and the brake it gives:
// random flights read by the program's own update_camera, then one brake.
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "app/mouse_camera.h"
#include "hosts/common/input_to_pc.h"
#include "hosts/common/rates.h"
#include "platform/pc_host.h"
#include "scene/trig.h"

namespace {

static_assert(PROGRAM_RATE_LIMIT == MOUSE_RATE_LIMIT, "the mirror clamps where the program does");

// Motion of every size: a nudge, a sweep, beyond what 16-bit counters hold.
int32_t random_counts(std::mt19937& random)
{
    switch (random() % 5) {
    case 0:
        return static_cast<int32_t>(random() % 81) - 40;
    case 1:
        return static_cast<int32_t>(random() % 2001) - 1000;
    case 2:
        return static_cast<int32_t>(random() % 100001) - 50000;
    case 3:
        return random() % 2 ? INT32_MAX : INT32_MIN;
    default:
        return 0;
    }
}

class Brake : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_trig_tables();
        pc_reset_input();
        init_camera();
        mouse_turn = mouse_move = 0;
        start_delivery();
    }
    void TearDown() override
    {
        pc_reset_input();
        mouse_turn = mouse_move = 0;
    }
};

TEST_F(Brake, OneBrakeStopsTheCameraFromAnyState)
{
    std::mt19937 random(22);
    for (int trial = 0; trial < 3000; trial++) {
        // Motion delivered and read in any order: several deliveries between
        // two reads, several reads without any, the counters saturated.
        int steps = static_cast<int>(random() % 12);
        for (int s = 0; s < steps; s++) {
            if (random() % 3 != 0)
                deliver_motion(random_counts(random), random_counts(random));
            if (random() % 2 == 0)
                update_camera();
        }
        const MouseRates& known = delivered_rates();
        ASSERT_EQ(known.turn, mouse_turn) << "trial " << trial;
        ASSERT_EQ(known.move, mouse_move) << "trial " << trial;
        deliver_brake();
        update_camera();
        ASSERT_EQ(mouse_turn, 0) << "trial " << trial;
        ASSERT_EQ(mouse_move, 0) << "trial " << trial;
        Camera before = camera;
        update_camera();
        EXPECT_EQ(camera.x, before.x);
        EXPECT_EQ(camera.y, before.y);
        EXPECT_EQ(camera.yaw, before.yaw);
        EXPECT_EQ(rates_text(delivered_rates()), "turn 0  speed 0");
    }
}

TEST_F(Brake, TheBrakeMayNeedMoreThanOneSixteenBitRead)
{
    // Full rate right, then the counters already at their largest: taking
    // both back needs 256 + 32767 counts, more than a 16-bit read holds.
    deliver_motion(300, -300);
    update_camera();
    deliver_motion(40000, -40000);
    int32_t h, v;
    brake_motion(delivered_rates(), h, v);
    EXPECT_EQ(h, -256 - 32767);
    EXPECT_EQ(v, 256 + 32768);
    deliver_brake();
    update_camera();
    EXPECT_EQ(mouse_turn, 0);
    EXPECT_EQ(mouse_move, 0);
}

TEST_F(Brake, RatesAreShownAsTheProgramHasThem)
{
    deliver_motion(64, -32);
    EXPECT_EQ(rates_text(delivered_rates()), "turn 0  speed 0") << "not read yet";
    update_camera();
    EXPECT_EQ(rates_text(delivered_rates()), "turn +64  speed -32");
    deliver_motion(-1000, 1000);
    update_camera();
    EXPECT_EQ(rates_text(delivered_rates()), "turn -256  speed +256");
}

}  // namespace
