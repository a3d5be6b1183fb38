// What the web host asks of its page: the JavaScript library (library.js)
// linked into the program. The waits hand the browser its turn: the
// program's own flow stops there and goes on where it was.
#pragma once

#include <cstdint>

extern "C" {
// Shows a picture of width x height RGBA pixels, enlarged by whole multiples
// to canvas_width x canvas_height, at x, y, width, height (CSS pixels) of
// the stage, smoothed there when smooth. Only its rows first_row and the
// rows - 1 after it differ from the picture shown last, unless the page
// has to draw it whole anyway.
void web_show_picture(const uint8_t* rgba, int width, int height, int first_row, int rows, int canvas_width,
                      int canvas_height, double x, double y, double css_width, double css_height, int smooth);
// Waits milliseconds; a wait that is wakeable ends early when web_wake is
// called. A program the page has retired waits for ever.
void web_wait(double milliseconds, int wakeable);
// Ends a wakeable web_wait early (once the event handler that calls it is done).
void web_wake();
// Waits while the page is hidden.
void web_wait_visible();
// Captures the pointer (called in a click's handler) or lets it go.
void web_lock_pointer();
void web_release_pointer();
// The program's state changed: "prompt", "loading", "pause" (a failure
// line waits for a key), "help", "flight".
void web_state(const char* state);
// The rates for the page's bar, "turn +64  speed -32"; "" hides them.
void web_readout(const char* text);
// A frame has been presented; hash is its frame_hash, or 0 when not kept,
// and tick_ms the time its pass was due (the page's clock, milliseconds):
// passes run in batches are presented late, each at its own tick.
void web_presented(uint32_t hash, double tick_ms);
// A frame presented while the page records: display memory and the DAC
// (256 x 3 six-bit components).
void web_record_frame(const uint8_t* pixels, const uint8_t* dac);
// Console output as it is written (the page keeps a transcript).
void web_console(const char* text);
// Whether the page keeps a hash of every presented frame.
int web_keeps_hashes();
// The text screen as UTF-8 lines, for the page's readable copy of it.
void web_text(const char* text);
// The program has ended with this exit status; the page offers to start it again.
void web_program_ended(int status);
}
