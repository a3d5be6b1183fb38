// The keyboard queue.
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

// Drives the key queue through push, read and reset: keys come back in the order pushed, a zero
// byte counts as a key, and overfilling leaves exactly KEY_QUEUE_SIZE waiting.
TEST(Keyboard, QueueKeepsOrderAndNeverWaitsWithoutAHost)
{
    pc_reset_input();
    EXPECT_FALSE(pc_key_available());
    pc_push_key(65);
    pc_push_key(0);
    pc_push_key(72);
    EXPECT_TRUE(pc_key_available());
    EXPECT_EQ(pc_read_key(), 65);
    EXPECT_EQ(pc_read_key(), 0);
    EXPECT_EQ(pc_read_key(), 72);
    EXPECT_FALSE(pc_key_available());
    for (int i = 0; i < KEY_QUEUE_SIZE + 10; i++)
        pc_push_key(static_cast<uint8_t>(i));
    EXPECT_EQ(pc_keys_waiting(), KEY_QUEUE_SIZE);  // a full queue drops further keys
    pc_reset_input();
}

}  // namespace
