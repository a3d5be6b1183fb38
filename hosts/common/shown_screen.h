// What a host last put on its screen, so that a picture equal to it is not
// uploaded, scaled, composed or presented again.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/pc_host.h"

// The PC's screen as a host last showed it: graphics mode's display memory
// and DAC, or text mode's cells with the cursor and whether it was lit.
struct ShownScreen {
    bool valid = false;  // false: nothing shown yet, or the host lost it
    int mode = 0;
    uint8_t pixels[PC_DISPLAY_BYTES] = {};
    uint8_t dac[DAC_ENTRIES][3] = {};
    TextScreen text = {};
    bool cursor_on = false;
};

// True when the screen now (pc_video_mode, display memory and DAC, or the
// text screen with the cursor lit or not) differs from what was shown.
bool screen_differs(const ShownScreen& shown, bool cursor_on);

// The band of the screen that differs from what was shown, in rows of the
// mode's own (graphics: pixel rows 0..199, text: cell rows 0..24): false
// when the whole screen must be drawn (nothing shown, another mode, the
// DAC changed), first > last when nothing differs.
bool differing_rows(const ShownScreen& shown, bool cursor_on, int& first, int& last);

// Takes the screen now as the one shown.
void remember_screen(ShownScreen& shown, bool cursor_on);

// Forgets what was shown: the next picture is shown whatever it is.
inline void forget_shown_screen(ShownScreen& shown) { shown.valid = false; }
