// Every extreme fixture loads and flies without fault: a flight through
// update_camera, and a sweep of headings from the ends of the coordinate range.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "extreme_fixture.h"

namespace {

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
constexpr int SWEEP_YAW_STEP = 64;

class EveryFixture : public Extreme, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryFixture, LoadsAndFliesWithoutFault)
{
    ASSERT_NO_FATAL_FAILURE(load(GetParam()));
    ASSERT_NO_FATAL_FAILURE(frame("first frame"));
    ASSERT_NO_FATAL_FAILURE(fly(FLIGHT, std::size(FLIGHT)));
    for (auto [x, y] : SWEEP_POSITIONS)
        for (Angle yaw = 0; yaw < ANGLE_STEPS; yaw += SWEEP_YAW_STEP) {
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
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
