// Decoding an animated GIF with giflib into whole frames of palette
// indices, as a viewer composes them, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test {

struct GifRect {
    int left = 0, top = 0, width = 0, height = 0;
};

struct DecodedFrame {
    std::string indices;              // the whole picture after this frame
    std::vector<uint32_t> colours;    // the same as 0xRRGGBB colours, as a viewer shows it
    uint8_t palette[256][3] = {};     // the colour table the frame is drawn with
    int delay_cs = 0;                 // how long it is shown
    GifRect rect;                     // what the frame stores
    bool local_table = false;         // it has its own colour table
    int transparent = -1;             // its transparent index, or -1
};

struct DecodedGif {
    int width = 0, height = 0;
    bool loops = false;  // the looping application extension is there
    std::vector<DecodedFrame> frames;
};

// Decodes path; throws std::runtime_error when giflib cannot read it.
DecodedGif decode_gif(const std::string& path);

// Palette indices as the 0xRRGGBB colours of an 8-bit palette.
std::vector<uint32_t> colours_of(const std::string& indices, const uint8_t palette[256][3]);

// The delays of all frames added up, in hundredths of a second.
int total_delay_cs(const DecodedGif& gif);

}  // namespace test
