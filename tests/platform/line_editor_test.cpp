// The console's line editor on the key queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/pc_host.h"
#include "text_screen_rows.h"

namespace {

TEST(LineEditor, EchoesEditsAndKeepsTheWholeLine)
{
    pc_reset_input();
    pc_set_video_mode(VIDEO_MODE_TEXT);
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
    EXPECT_EQ(pc_edit_line(small, sizeof small), 100u);
    EXPECT_EQ(std::string(small), "aaaaaaaaa");
}

TEST(LineEditor, TypedCharactersKeepWhatTheHostGot)
{
    pc_reset_input();
    pc_set_video_mode(VIDEO_MODE_TEXT);
    // e acute as the window types it, a CJK sign outside the code page, a
    // byte that is not UTF-8, and a plain key of the code page (a umlaut).
    pc_push_typed('c', "c", 1);
    pc_push_typed(0x82, "\xc3\xa9", 2);
    pc_push_typed(0xFE, "\xe6\x97\xa5", 3);
    pc_push_typed(0xFE, "\xe9", 1);
    pc_push_key(0x84);
    pc_push_typed('x', "x", 1);
    pc_push_key(8);  // Backspace takes the whole last character
    pc_push_key(13);
    char line[80];
    EXPECT_EQ(pc_edit_line(line, sizeof line), 9u);
    EXPECT_EQ(std::string(line), "c\xc3\xa9\xe6\x97\xa5\xe9\xc3\xa4");
    EXPECT_EQ(screen_row(0), "c\x82\xfe\xfe\x84");

    pc_push_typed(0x82, "\xc3\xa9", 2);
    pc_push_typed(0x82, "\xc3\xa9", 2);
    pc_push_key(8);
    pc_push_key(13);
    char small[3];
    EXPECT_EQ(pc_edit_line(small, sizeof small), 2u);
    EXPECT_EQ(std::string(small), "\xc3\xa9");
}

}  // namespace
