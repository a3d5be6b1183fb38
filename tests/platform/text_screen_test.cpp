// The 80x25 text screen: writing, wrapping, scrolling and clearing.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/pc_host.h"
#include "text_screen_rows.h"

namespace {

// Writes to the console and checks screen rows and the cursor row, between two mode sets that home
// the cursor and blank the screen.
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

}  // namespace
