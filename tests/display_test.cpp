// Graphics mode, the palette through the DAC ports, and the platform's own
// state: the mouse counters, the key queue and the text screen.
#include <gtest/gtest.h>

#include <cstring>

#include "display/video.h"
#include "platform/pc.h"
#include "platform/pc_inside.h"

namespace {

TEST(Display, RowTable)
{
    // The offsets are read only after build_row_table has filled them: row 1 begins 320 bytes in,
    // row 199 at 199 * 320.
    build_row_table();
    EXPECT_EQ(row_offset[0], 0);
    EXPECT_EQ(row_offset[1], 320);
    EXPECT_EQ(row_offset[199], 63680);
}

TEST(Display, InitDisplayEntersGraphicsBlackWithThePalette)
{
    std::memset(pc_display_ram, 0x55, sizeof pc_display_ram);
    std::memset(pc_dac, 0, sizeof pc_dac);
    back_buffer[123] = 9;
    init_display();
    EXPECT_EQ(pc_video_mode, VIDEO_MODE_GRAPHICS);
    for (uint8_t b : pc_display_ram)
        ASSERT_EQ(b, 0);
    EXPECT_EQ(back_buffer[123], 9);  // the back buffer is not touched
    EXPECT_EQ(std::memcmp(pc_dac, palette, sizeof pc_dac), 0);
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
    // The saved host is restored before any ASSERT can return early, since logger dies with this
    // function.
    pc_host = saved;
    ASSERT_EQ(port_log.size(), 1024u);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(port_log[4 * i], (std::pair<uint16_t, uint8_t>{PORT_DAC_WRITE_INDEX, i}));
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(port_log[4 * i + 1 + c], (std::pair<uint16_t, uint8_t>{PORT_DAC_DATA, palette[i][c]}));
    }
}

TEST(Display, PaletteRampsDarkenFromShadeToShade)
{
    // Ramp 0 is left out, and k starts at 1 so that each shade is compared with the one before it
    // in its own ramp, not with the end of the ramp before.
    for (int ramp = 1; ramp < 16; ramp++)
        for (int k = 1; k < 16; k++) {
            const uint8_t* a = palette[ramp * 16 + k - 1];
            const uint8_t* b = palette[ramp * 16 + k];
            int da = a[0] + a[1] + a[2], db = b[0] + b[1] + b[2];
            bool equal_pair = ramp == 15 && (k == 7 || k == 15);
            if (equal_pair)
                EXPECT_EQ(da, db);
            else
                EXPECT_GT(da, db) << "ramp " << ramp << " shade " << k;
        }
}

TEST(Dac, IndexAdvancesAfterEachThirdComponentAndKeepsSixBits)
{
    // Nine data bytes fill three entries from one index write: 254, 255 and, after the wrap, 0.
    // The middle three show the mask: 0xFF is stored as 0x3F, 0x40 as 0 and 0x3F unchanged.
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

TEST(Mouse, CountersSumSaturateAndRestartOnRead)
{
    // The counters and the key queue are global, so whatever an earlier test left in them is
    // dropped first.
    pc_reset_input();
    int16_t h, v;
    pc_add_mouse_motion(5, -7);
    pc_add_mouse_motion(10, 2);
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 15);
    EXPECT_EQ(v, -5);
    // Reading takes the motion away, so a second read with no movement between gives zero.
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 0);
    pc_add_mouse_motion(30000, -30000);
    pc_add_mouse_motion(30000, -30000);
    // The counters are already past the 16-bit range (30000 + 30000 = 60000). Adding the 32-bit
    // extremes on top must still clamp, not wrap round to the other sign.
    pc_add_mouse_motion(INT32_MAX, INT32_MIN);
    pc_read_mouse(&h, &v);
    EXPECT_EQ(h, 32767);
    EXPECT_EQ(v, -32768);
}

TEST(Keyboard, QueueKeepsOrderAndNeverWaitsWithoutAHost)
{
    pc_reset_input();
    EXPECT_FALSE(pc_key_available());
    pc_push_key(65);
    // Zero is a key byte like the others and must come back in its place. Only pc_key_available
    // tells an empty queue from it.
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

std::string screen_row(int row)
{
    // The cells of a row have no terminator, so the length is given. For a row of spaces
    // find_last_not_of returns npos, npos + 1 is 0, and the result is an empty string.
    std::string text(reinterpret_cast<const char*>(pc_text_screen.cells[row]), TEXT_COLUMNS);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(TextScreen, WritesWrapsAndScrolls)
{
    pc_set_video_mode(VIDEO_MODE_TEXT);
    EXPECT_EQ(pc_text_screen.cursor_row, 0);
    pc_console_write("\nSKYROAM\n");
    EXPECT_EQ(screen_row(1), "SKYROAM");
    EXPECT_EQ(pc_text_screen.cursor_row, 2);
    pc_console_write(std::string(85, 'x').c_str());
    EXPECT_EQ(screen_row(2), std::string(80, 'x'));
    EXPECT_EQ(screen_row(3), "xxxxx");
    for (int i = 0; i < 30; i++)
        pc_console_write(("line " + std::to_string(i) + "\n").c_str());
    EXPECT_EQ(pc_text_screen.cursor_row, TEXT_ROWS - 1);
    EXPECT_EQ(screen_row(TEXT_ROWS - 2), "line 29");
    EXPECT_EQ(screen_row(0), "line 6");
    pc_set_video_mode(VIDEO_MODE_TEXT);
    EXPECT_EQ(screen_row(0), "");
}

TEST(LineEditor, EchoesEditsAndKeepsTheWholeLine)
{
    pc_reset_input();
    pc_set_video_mode(VIDEO_MODE_TEXT);
    // Key 27 empties the line, so what was typed before it, with the backspace (8) and the bytes 0
    // and 75, must leave nothing in the result or on the screen. Key 13 ends the line.
    const uint8_t keys[] = {'c', 'x', 8, 'i', 0, 75, 't', 'y', 27, 'c', 'i', 't', 'y', '.', 'v', '1', '0', 13};
    for (uint8_t k : keys)
        pc_push_key(k);
    char line[80];
    size_t length = pc_edit_line(line, sizeof line);
    EXPECT_EQ(std::string(line), "city.v10");
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(screen_row(0), "city.v10");
    EXPECT_EQ(pc_text_screen.cursor_row, 1);

    for (int i = 0; i < 100; i++)
        pc_push_key('a');
    pc_push_key(13);
    char small[10];
    // The return value counts everything typed, here 100, while the buffer of 10 holds the first
    // nine characters and the terminator. A caller can tell from this that the text was cut.
    EXPECT_EQ(pc_edit_line(small, sizeof small), 100u);
    EXPECT_EQ(std::string(small), "aaaaaaaaa");
}

}  // namespace
