// What a host last showed: any change of pixel, colour, mode, cell or lit
// cursor counts, and nothing else does.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "hosts/common/shown_screen.h"
#include "platform/pc.h"
#include "platform/pc_host.h"

TEST(ShownScreen, EveryVisibleChangeCountsAndNothingElse)
{
    auto shown = std::make_unique<ShownScreen>();
    EXPECT_TRUE(screen_differs(*shown, false)) << "nothing shown yet";
    struct Case {
        const char* what;
        int mode;
        std::function<void()> change;
        bool cursor_on;
        bool differs;
    };
    // The cases run in order and each starts from the screen the one before left, so the order
    // matters: the cursor can go out only because the case before had it lit. Flipping the lowest
    // bit guarantees a new value, and the last pixel, colour and cell are used so that a
    // comparison stopping short is caught.
    const Case cases[] = {
        {"nothing", VIDEO_MODE_GRAPHICS, [] {}, false, false},
        {"the last pixel", VIDEO_MODE_GRAPHICS, [] { pc_display_ram[PC_DISPLAY_BYTES - 1] ^= 1; }, false, true},
        {"a colour", VIDEO_MODE_GRAPHICS, [] { pc_dac[255][2] ^= 1; }, false, true},
        {"the cursor in graphics", VIDEO_MODE_GRAPHICS, [] {}, true, false},
        {"nothing in text", VIDEO_MODE_TEXT, [] {}, true, false},
        {"a cell", VIDEO_MODE_TEXT, [] { pc_text_screen.cells[24][79] ^= 1; }, true, true},
        {"the lit cursor moved", VIDEO_MODE_TEXT, [] { pc_text_screen.cursor_column++; }, true, true},
        {"the cursor went out", VIDEO_MODE_TEXT, [] {}, false, true},
        {"the unlit cursor moved", VIDEO_MODE_TEXT, [] { pc_text_screen.cursor_row++; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Remembering straight after the switch keeps the new mode itself from counting as the
        // case's change.
        if (pc_video_mode != c.mode) {
            pc_set_video_mode(c.mode);
            remember_screen(*shown, c.cursor_on);
        }
        c.change();
        EXPECT_EQ(screen_differs(*shown, c.cursor_on), c.differs);
        // Takes the changed screen as the new baseline, which must then compare equal at once.
        remember_screen(*shown, c.cursor_on);
        EXPECT_FALSE(screen_differs(*shown, c.cursor_on));
    }
    pc_set_video_mode(VIDEO_MODE_GRAPHICS);
    EXPECT_TRUE(screen_differs(*shown, false)) << "another mode";
    remember_screen(*shown, false);
    // The screen was remembered just before and has not changed, so a difference after this can
    // come only from forgetting.
    forget_shown_screen(*shown);
    EXPECT_TRUE(screen_differs(*shown, false)) << "forgotten";
    pc_set_video_mode(VIDEO_MODE_TEXT);
}
