// The screen's picture in both modes.
#include "hosts/common/screen_picture.h"

#include <algorithm>
#include <cmath>

#include "hosts/common/console_font.h"
#include "media/dac_colour.h"

// Black and the VGA's light grey (attribute 7); every other entry black.
const uint8_t TEXT_PALETTE[DAC_ENTRIES][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0x2A, 0x2A, 0x2A},
};

namespace {

// The underline cursor covers these rows of its cell (the BIOS shape 13-14).
constexpr int CURSOR_FIRST_ROW = 13;
constexpr int CURSOR_LAST_ROW = 14;
// Line-drawing characters, whose eighth column the VGA repeats in the ninth
// so that horizontal lines join up.
constexpr int LINE_GRAPHICS_FIRST = 0xC0;
constexpr int LINE_GRAPHICS_LAST = 0xDF;
constexpr uint8_t LEFTMOST_BIT = 0x80;

}  // namespace

bool cursor_lit(double seconds)
{
    double phase = std::fmod(seconds, CURSOR_BLINK_SECONDS);
    return phase < CURSOR_BLINK_SECONDS / 2;
}

double seconds_to_cursor_change(double seconds)
{
    double half = CURSOR_BLINK_SECONDS / 2;
    return half - std::fmod(seconds, half);
}

void draw_text_screen(const TextScreen& screen, bool cursor_on, uint8_t* pixels)
{
    for (int row = 0; row < TEXT_ROWS; row++)
        for (int column = 0; column < TEXT_COLUMNS; column++) {
            uint8_t code = screen.cells[row][column];
            const uint8_t* glyph = CONSOLE_FONT[code];
            bool ninth_repeats = code >= LINE_GRAPHICS_FIRST && code <= LINE_GRAPHICS_LAST;
            bool cursor_here = cursor_on && row == screen.cursor_row && column == screen.cursor_column;
            for (int y = 0; y < TEXT_CELL_HEIGHT; y++) {
                uint8_t* out = pixels + (row * TEXT_CELL_HEIGHT + y) * TEXT_PIXEL_WIDTH + column * TEXT_CELL_WIDTH;
                bool underline = cursor_here && y >= CURSOR_FIRST_ROW && y <= CURSOR_LAST_ROW;
                for (int x = 0; x < GLYPH_WIDTH; x++) {
                    bool lit = underline || (glyph[y] & (LEFTMOST_BIT >> x));
                    out[x] = lit ? TEXT_FOREGROUND : TEXT_BACKGROUND;
                }
                out[GLYPH_WIDTH] = ninth_repeats ? out[GLYPH_WIDTH - 1] : TEXT_BACKGROUND;
            }
        }
}

namespace {

void argb_colours(const uint8_t palette[DAC_ENTRIES][3], uint32_t colours[DAC_ENTRIES])
{
    for (int i = 0; i < DAC_ENTRIES; i++)
        colours[i] = 0xFF000000u | widen_dac_component(palette[i][0]) << 16 | widen_dac_component(palette[i][1]) << 8 |
                     widen_dac_component(palette[i][2]);
}

}  // namespace

void indices_to_argb(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint32_t* out)
{
    uint32_t colours[DAC_ENTRIES];
    argb_colours(palette, colours);
    for (size_t i = 0; i < count; i++)
        out[i] = colours[indices[i]];
}

void enlarge_to_argb(const uint8_t* indices, int width, int height, const uint8_t palette[DAC_ENTRIES][3], int kx,
                     int ky, uint32_t* out, size_t pitch)
{
    uint32_t colours[DAC_ENTRIES];
    argb_colours(palette, colours);
    size_t row_pixels = static_cast<size_t>(width) * kx;
    for (int y = 0; y < height; y++) {
        uint32_t* row = out + static_cast<size_t>(y) * ky * pitch;
        const uint8_t* source = indices + static_cast<size_t>(y) * width;
        uint32_t* at = row;
        for (int x = 0; x < width; x++)
            at = std::fill_n(at, kx, colours[source[x]]);
        for (int copy = 1; copy < ky; copy++)
            std::copy_n(row, row_pixels, row + copy * pitch);
    }
}

int prescale_factor(int target, int source)
{
    constexpr int SMALLEST_ENLARGEMENT = 2;
    int k = target / source;
    if (k < SMALLEST_ENLARGEMENT && target > source)
        k = SMALLEST_ENLARGEMENT;
    return std::max(k, 1);
}

PictureRect fit_picture(int output_width, int output_height, int aspect_width, int aspect_height)
{
    PictureRect r;
    // Compare output_width / output_height with the aspect in integers.
    if (static_cast<int64_t>(output_width) * aspect_height > static_cast<int64_t>(output_height) * aspect_width) {
        r.height = output_height;
        r.width = static_cast<int>((static_cast<int64_t>(output_height) * aspect_width + aspect_height / 2) / aspect_height);
    } else {
        r.width = output_width;
        r.height = static_cast<int>((static_cast<int64_t>(output_width) * aspect_height + aspect_width / 2) / aspect_width);
    }
    r.width = std::max(r.width, 1);
    r.height = std::max(r.height, 1);
    r.x = (output_width - r.width) / 2;
    r.y = (output_height - r.height) / 2;
    return r;
}

ScreenLayout screen_layout(int output_width, int output_height, int width, int height, const HostSettings& settings)
{
    ScreenLayout l;
    output_width = std::max(output_width, 1);
    output_height = std::max(output_height, 1);
    l.rect = settings.crt_aspect ? fit_picture(output_width, output_height, CRT_ASPECT_WIDTH, CRT_ASPECT_HEIGHT)
                                 : fit_picture(output_width, output_height, width, height);
    int kx = 1, ky = 1;
    if (settings.scale == ScaleMode::sharp) {
        kx = prescale_factor(l.rect.width, width);
        ky = prescale_factor(l.rect.height, height);
    }
    l.canvas_width = kx * width;
    l.canvas_height = ky * height;
    bool same = l.canvas_width == l.rect.width && l.canvas_height == l.rect.height;
    l.smooth = !same && settings.scale != ScaleMode::nearest;
    return l;
}
