// The DAC behind ports 0x3C8 and 0x3C9: the index and its advance, six bits
// a component.
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

TEST(Dac, IndexAdvancesAfterEachThirdComponentAndKeepsSixBits)
{
    pc_port_write(PORT_DAC_WRITE_INDEX, 254);
    const uint8_t bytes[] = {1, 2, 3, 0xFF, 0x40, 0x3F, 7, 8, 9};
    for (uint8_t b : bytes)
        pc_port_write(PORT_DAC_DATA, b);
    EXPECT_EQ(pc_dac[254][0], 1);
    EXPECT_EQ(pc_dac[254][2], 3);
    EXPECT_EQ(pc_dac[255][0], 0x3F);
    EXPECT_EQ(pc_dac[255][1], 0);
    EXPECT_EQ(pc_dac[255][2], 0x3F);
    EXPECT_EQ(pc_dac[0][0], 7);  // wrapped past 255
    pc_port_write(0x2C2, 0x63);  // any other port does nothing
    EXPECT_EQ(pc_dac[0][1], 8);
}

}  // namespace
