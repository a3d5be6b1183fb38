// A screenshot of the PC's screen as it is now: display memory in graphics
// mode, the text screen in text mode, as an 8-bit indexed PNG.
#pragma once

// Saves the next free skyroam-NNNN.png of the capture folder (320x200 in
// graphics mode, 720x400 in text mode, the cursor drawn when cursor_on) and
// gives the capture notice: the path saved, or why nothing was.
void save_screenshot(bool cursor_on);

// Starts the numbering again from 1 (a host that starts again).
void reset_screenshots();
