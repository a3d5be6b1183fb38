// The clock that paces presentations to a steady rate.
#include <gtest/gtest.h>

#include "hosts/common/pacing.h"

namespace {

TEST(Pacing, TicksStayOnAFixedGridAndRestartWhenFarBehind)
{
    PaceClock clock;
    clock.period = 0.01;
    EXPECT_DOUBLE_EQ(next_pace_tick(clock, 5.0), 5.0);     // the first presentation waits for nothing
    EXPECT_DOUBLE_EQ(next_pace_tick(clock, 5.001), 5.01);  // then one tick later
    EXPECT_DOUBLE_EQ(next_pace_tick(clock, 5.025), 5.02);  // late: no wait, and the grid is kept
    EXPECT_DOUBLE_EQ(next_pace_tick(clock, 5.026), 5.03);
    EXPECT_DOUBLE_EQ(next_pace_tick(clock, 9.0), 9.0);     // far behind: start again
    EXPECT_DOUBLE_EQ(next_pace_tick(clock, 9.0), 9.01);
    PaceClock unpaced;
    EXPECT_DOUBLE_EQ(next_pace_tick(unpaced, 3.0), 3.0);
    EXPECT_DOUBLE_EQ(next_pace_tick(unpaced, 3.0), 3.0);
}

}  // namespace
