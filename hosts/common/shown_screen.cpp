// What a host last showed, and whether the screen now differs from it.
#include "hosts/common/shown_screen.h"

#include <algorithm>
#include <cstring>

// Compares the PC's live screen with a copy of what a host last showed. remember_screen fills the
// copy, screen_differs tells whether a redraw is due, and differing_rows narrows it to a span of
// rows. They read the live screen directly, so remember_screen must run before it changes again,
// or that change counts as already shown.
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

// False means that no span can be given and the whole picture is due. True with last < first means
// nothing changed. Rows are pixel rows in graphics mode and character rows in text mode.
bool differing_rows(const ShownScreen& shown, bool cursor_on, int& first, int& last)
{
    if (!shown.valid || shown.mode != pc_video_mode)
        return false;
    first = 0;
    last = -1;
    auto widen = [&](int row) {
        if (last < first)
            first = last = row;
        else
            first = std::min(first, row), last = std::max(last, row);
    };
    if (pc_video_mode == VIDEO_MODE_GRAPHICS) {
        // A palette change can alter pixels in every row.
        if (std::memcmp(shown.dac, pc_dac, sizeof shown.dac) != 0)
            return false;
        for (int y = 0; y < GRAPHICS_HEIGHT; y++)
            if (std::memcmp(shown.pixels + y * GRAPHICS_WIDTH, pc_display_ram + y * GRAPHICS_WIDTH, GRAPHICS_WIDTH) != 0)
                widen(y);
        return true;
    }
    const TextScreen& t = pc_text_screen;
    for (int row = 0; row < TEXT_ROWS; row++)
        if (std::memcmp(shown.text.cells[row], t.cells[row], TEXT_COLUMNS) != 0)
            widen(row);
    bool moved = t.cursor_row != shown.text.cursor_row || t.cursor_column != shown.text.cursor_column;
    // The old place needs erasing and the new one drawing: a lit cursor moving from row 3 to 10
    // gives 3..10.
    if (shown.cursor_on && (moved || !cursor_on))
        widen(std::clamp(shown.text.cursor_row, 0, TEXT_ROWS - 1));
    if (cursor_on && (moved || !shown.cursor_on))
        widen(std::clamp(t.cursor_row, 0, TEXT_ROWS - 1));
    return true;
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
