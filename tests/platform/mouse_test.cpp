// The mouse driver's motion counters.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

// Feeds relative motion into two counters and reads them back: motion adds up until a read, which
// returns the sums and clears them, and sums clamp to the int16_t range.
TEST(Mouse, CountersSumSaturateAndRestartOnRead)
{
    pc_reset_input();
    int16_t h, v;
    pc_add_mouse_motion(5, -7);
    pc_add_mouse_motion(10, 2);
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(v, -5);
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
    pc_add_mouse_motion(30000, -30000);
    pc_add_mouse_motion(30000, -30000);
    pc_add_mouse_motion(INT32_MAX, INT32_MIN);
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 32767);
    EXPECT_EQ(v, -32768);
}

}  // namespace
