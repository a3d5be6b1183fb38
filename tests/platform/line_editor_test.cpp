// The console's line editor on the key queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/pc_inside.h"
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

}  // namespace
