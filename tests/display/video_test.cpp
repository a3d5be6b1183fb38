// Graphics mode, the palette through the DAC ports, and the row table.
#include <gtest/gtest.h>

#include <cstring>

#include "display/video.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

namespace {

TEST(Display, RowTable)
{
    build_row_table();
    EXPECT_EQ(row_offset[0], 0);
    EXPECT_EQ(row_offset[1], 320);
    EXPECT_EQ(row_offset[199], 63680);
}

TEST(Display, InitDisplayEntersGraphicsBlackWithThePalette)
{
    // Non-zero filler in display memory and a zeroed DAC mean the checks below pass only if
    // init_display really clears the one and loads the other.
    std::memset(pc_display_ram, 0x55, sizeof pc_display_ram);
    std::memset(pc_dac, 0, sizeof pc_dac);
    back_buffer[123] = 9;
    init_display();
    EXPECT_EQ(pc_video_mode, VIDEO_MODE_GRAPHICS);
    for (uint8_t b : pc_display_ram)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(back_buffer[123], 9);  // the back buffer is not touched
    EXPECT_EQ(std::memcmp(pc_dac, palette, sizeof pc_dac), 0);
    // The memcmp only shows that the DAC equals the table; these literal rows, an entry number
    // then its three components, pin the table's own values.
    const uint8_t expected[][4] = {{0, 0, 0, 0}, {16, 59, 59, 59}, {255, 50, 50, 50}, {9, 48, 48, 63}, {246, 57, 57, 57}};
    for (const auto& e : expected)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(pc_dac[e[0]][c], e[c + 1]) << "entry " << int(e[0]);
}

// Every port write set_palette makes, in order.
std::vector<std::pair<uint16_t, uint8_t>> port_log;

TEST(Display, SetPaletteWritesTheIndexBeforeEveryEntry)
{
    Host logger{};
    logger.name = "port logger";
    logger.port_written = [](uint16_t port, uint8_t value) { port_log.push_back({port, value}); };
    const Host* saved = pc_host;
    pc_host = &logger;
    port_log.clear();
    set_palette(palette);
    // Restored before the first ASSERT, which returns from the test on failure and would leave
    // pc_host pointing at a dead local.
    pc_host = saved;
    // 256 entries of one index write and three data writes; a shorter log must stop here, as the
    // loop indexes up to 1023.
    ASSERT_EQ(port_log.size(), 1024u);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(port_log[4 * i], (std::pair<uint16_t, uint8_t>{PORT_DAC_WRITE_INDEX, i}));
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(port_log[4 * i + 1 + c], (std::pair<uint16_t, uint8_t>{PORT_DAC_DATA, palette[i][c]}));
    }
}

TEST(Display, PaletteRampsDarkenFromShadeToShade)
{
    for (int ramp = 1; ramp < 16; ramp++)
        for (int k = 1; k < 16; k++) {
            // Neighbours are compared only within a ramp, so a step from one ramp to the next may
            // brighten; entries 0 to 15 are left out.
            const uint8_t* a = palette[ramp * 16 + k - 1];
            const uint8_t* b = palette[ramp * 16 + k];
            int da = a[0] + a[1] + a[2], db = b[0] + b[1] + b[2];
            // Entries 246 and 247 (15 * 16 + 7), and 254 and 255, have equal sums: 171 and 150.
            bool equal_pair = ramp == 15 && (k == 7 || k == 15);
            if (equal_pair)
                EXPECT_EQ(da, db);
            else
                EXPECT_GT(da, db) << "ramp " << ramp << " shade " << k;
        }
}

}  // namespace
