// Recording the flight in the window as an animated GIF (Ctrl+Alt+F5).
// The frames are copied into a bounded queue and encoded on a thread of
// their own, so the flight keeps its pace; when the encoder falls behind
// and the queue is full, a frame is left out (the one before it is shown
// longer, so the GIF keeps the flight's speed) and the count is reported.
#pragma once

#include <cstdint>
#include <string>

// Starts recording as the next free skyroam-NNNN.gif of the capture
// folder, or stops and lets the encoder finish the file; the path saved, or
// why nothing was, is the capture notice.
void toggle_recording();

// True while recording; the name of the file being recorded.
bool recording_active();
const std::string& recording_name();
// Why the recording has stopped writing (a full disk), or "" while it writes.
std::string recording_problem();

// A graphics frame presented (one pass of the flight): display memory and
// the DAC as they are now.
void record_presented_frame(const uint8_t* pixels, const uint8_t dac[256][3]);

// Stops recording, if it runs, and waits until the file is written.
void finish_recording();
