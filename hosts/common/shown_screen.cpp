// What a host last showed, and whether the screen now differs from it.
#include "hosts/common/shown_screen.h"

#include <cstring>

bool screen_differs(const ShownScreen& shown, bool cursor_on)
{
    if (!shown.valid || shown.mode != pc_video_mode)
        return true;
    if (pc_video_mode == VIDEO_MODE_GRAPHICS)
        return std::memcmp(shown.pixels, pc_display_ram, sizeof shown.pixels) != 0 ||
               std::memcmp(shown.dac, pc_dac, sizeof shown.dac) != 0;
    // The cursor's place shows only while it is lit.
    const TextScreen& t = pc_text_screen;
    if (cursor_on != shown.cursor_on || std::memcmp(shown.text.cells, t.cells, sizeof t.cells) != 0)
        return true;
    return cursor_on && (t.cursor_row != shown.text.cursor_row || t.cursor_column != shown.text.cursor_column);
}

void remember_screen(ShownScreen& shown, bool cursor_on)
{
    shown.valid = true;
    shown.mode = pc_video_mode;
    if (pc_video_mode == VIDEO_MODE_GRAPHICS) {
        std::memcpy(shown.pixels, pc_display_ram, sizeof shown.pixels);
        std::memcpy(shown.dac, pc_dac, sizeof shown.dac);
    } else {
        shown.text = pc_text_screen;
        shown.cursor_on = cursor_on;
    }
}
