// The page's GIF recorder: a small program of its own, loaded only when
// the page first records. The page hands it each frame the viewer presents
// while recording, and it writes them with the encoder and the timing of
// `v10 fly`, so that a recording from pass N to pass M is the GIF of
// `v10 fly MODEL REPLAY --from N --to M` of the same flight, byte for byte.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "media/gif.h"
#include "media/gif_timing.h"
#include "platform/pc.h"

namespace {

// Where the GIF is made, in the recorder's own memory file system.
constexpr const char* GIF_PATH = "/skyroam.gif";

// The frame the page hands over: display memory and the DAC, written by
// the page before each recorder_frame.
uint8_t frame_pixels[GRAPHICS_WIDTH * GRAPHICS_HEIGHT];
uint8_t frame_dac[GIF_COLOURS][3];
// The GIF being recorded, its grid of moments, the passes recorded so far
// and the start of the last frame stored; set by recorder_start.
GifWriter* gif;
GifTiming timing;
int64_t passes, last_start_cs;
// Why the last call failed.
std::string failure;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* recorder_pixels() { return frame_pixels; }
EMSCRIPTEN_KEEPALIVE uint8_t* recorder_dac() { return &frame_dac[0][0]; }
EMSCRIPTEN_KEEPALIVE const char* recorder_error() { return failure.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* recorder_path() { return GIF_PATH; }

// Starts a GIF; an unfinished one is abandoned. 1 when started.
EMSCRIPTEN_KEEPALIVE int recorder_start()
{
    delete gif;
    gif = new GifWriter;
    timing = gif_timing(1);
    passes = last_start_cs = 0;
    failure.clear();
    if (!gif_open(*gif, GIF_PATH, GRAPHICS_WIDTH, GRAPHICS_HEIGHT, failure)) {
        delete gif;
        gif = nullptr;
        return 0;
    }
    return 1;
}

// The next pass: frame_pixels and frame_dac as it presented them. 1 while
// the GIF is written.
EMSCRIPTEN_KEEPALIVE int recorder_frame()
{
    if (!gif)
        return 0;
    if (int64_t start; gif_timing_keeps(timing, passes++, start)) {
        if (!gif_add_frame(*gif, frame_pixels, frame_dac, start, failure)) {
            delete gif;
            gif = nullptr;
            return 0;
        }
        last_start_cs = start;
    }
    return 1;
}

// Ends the GIF where the last pass does: 1 when GIF_PATH holds it whole.
EMSCRIPTEN_KEEPALIVE int recorder_finish()
{
    if (!gif)
        return 0;
    bool ok = passes > 0;
    if (!ok)
        failure = "no frame was recorded";
    else
        ok = gif_finish(*gif, gif_timing_end_cs(gif_timing(1), passes, last_start_cs), failure);
    delete gif;  // abandons what is unfinished
    gif = nullptr;
    return ok ? 1 : 0;
}

// The passes recorded so far.
EMSCRIPTEN_KEEPALIVE double recorder_passes() { return static_cast<double>(passes); }

}  // extern "C"

int main() { return 0; }
