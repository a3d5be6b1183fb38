// Arbitrary position, colours and text bytes for draw_text and
// draw_text_opaque, anywhere on or off the screen. Display memory must come
// out pixel for pixel as the font says: glyph pixels in the foreground, the
// rest of each cell untouched or in the background, nothing outside the
// cells, and no byte written outside display memory.
//
// Input: x, y (int32 each), foreground, background (one byte each), then
// the text up to its first zero or the end of the input.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/font.h"
#include "display/video.h"
#include "fuzz_support.h"
#include "platform/pc.h"

namespace {

// A value for the untouched screen that is neither colour.
uint8_t untouched_value(uint8_t foreground, uint8_t background)
{
    uint8_t value = 0;
    while (value == foreground || value == background)
        value++;
    return value;
}

// The pixel (column, row) of the screen after drawing text at (x, y).
FUZZ_UNTRACED uint8_t expected_pixel(int64_t column, int64_t row, int32_t x, int32_t y, const std::vector<uint8_t>& text, bool opaque,
                       uint8_t foreground, uint8_t background, uint8_t untouched)
{
    int64_t dx = column - x, dy = row - y;
    if (dx < 0 || dy < 0 || dy >= GLYPH_SIZE || dx >= static_cast<int64_t>(text.size()) * GLYPH_SIZE)
        return untouched;
    const Glyph* glyph = font_glyphs[text[dx / GLYPH_SIZE]];
    if (glyph && glyph->pixels[dy * GLYPH_SIZE + dx % GLYPH_SIZE] == 1)
        return foreground;
    return opaque ? background : untouched;
}

FUZZ_UNTRACED void check_screen(int32_t x, int32_t y, const std::vector<uint8_t>& text, bool opaque, uint8_t foreground,
                  uint8_t background, uint8_t untouched)
{
    const char* rule = opaque ? "draw_text_opaque paints exactly its cells" : "draw_text sets exactly the glyph pixels";
    for (int row = 0; row < SCREEN_HEIGHT; row++) {
        const uint8_t* pixels = pc_display_ram + row * SCREEN_WIDTH;
        if (row < static_cast<int64_t>(y) || row >= static_cast<int64_t>(y) + GLYPH_SIZE) {
            for (int column = 0; column < SCREEN_WIDTH; column++)
                fuzz::require(pixels[column] == untouched, rule);
            continue;
        }
        for (int column = 0; column < SCREEN_WIDTH; column++)
            fuzz::require(pixels[column] == expected_pixel(column, row, x, y, text, opaque, foreground, background, untouched),
                          rule);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ByteReader in(data, size);
    int32_t x = in.i32();
    int32_t y = in.i32();
    uint8_t foreground = in.u8();
    uint8_t background = in.u8();
    std::vector<uint8_t> text(in.rest(), in.rest() + in.left());
    text.erase(std::find(text.begin(), text.end(), 0), text.end());
    std::vector<char> line(text.begin(), text.end());
    line.push_back(0);

    uint8_t untouched = untouched_value(foreground, background);
    std::memset(pc_display_ram, untouched, sizeof pc_display_ram);
    draw_text(x, y, foreground, line.data());
    check_screen(x, y, text, false, foreground, background, untouched);

    std::memset(pc_display_ram, untouched, sizeof pc_display_ram);
    draw_text_opaque(x, y, foreground, background, line.data());
    check_screen(x, y, text, true, foreground, background, untouched);
    return 0;
}
