// The picture of the PC's screen: the text screen drawn with the console
// font, both modes as palette indices, and where the picture sits in a window
// or a page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/common/settings.h"
#include "platform/pc_host.h"

// Text mode shows 80x25 cells of 9x16 dots, as the VGA does.
constexpr int TEXT_CELL_WIDTH = 9;
constexpr int TEXT_CELL_HEIGHT = 16;
constexpr int TEXT_PIXEL_WIDTH = TEXT_COLUMNS * TEXT_CELL_WIDTH;   // 720
constexpr int TEXT_PIXEL_HEIGHT = TEXT_ROWS * TEXT_CELL_HEIGHT;    // 400

// Palette indices of the text picture: grey characters on black.
constexpr uint8_t TEXT_BACKGROUND = 0;
constexpr uint8_t TEXT_FOREGROUND = 7;
// The text mode's colours, 6 bits per component; fixed data.
extern const uint8_t TEXT_PALETTE[DAC_ENTRIES][3];

// The cursor blinks on and off every 16 frames of the 70 Hz display.
constexpr double CURSOR_BLINK_SECONDS = 16 / VGA_REFRESH_HZ;
// True while the blinking cursor is lit, seconds after any fixed start.
bool cursor_lit(double seconds);
// Seconds until the cursor next turns on or off.
double seconds_to_cursor_change(double seconds);

// Draws the text screen into TEXT_PIXEL_WIDTH x TEXT_PIXEL_HEIGHT indices,
// with the underline cursor when cursor_on.
void draw_text_screen(const TextScreen& screen, bool cursor_on, uint8_t* pixels);

// Palette indices through a 6-bit palette into 0xFFRRGGBB pixels.
void indices_to_argb(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint32_t* out);

// The same, each index enlarged to kx x ky pixels: out holds height * ky
// rows of width * kx pixels, each row pitch pixels after the last.
void enlarge_to_argb(const uint8_t* indices, int width, int height, const uint8_t palette[DAC_ENTRIES][3], int kx,
                     int ky, uint32_t* out, size_t pitch);

struct PictureRect {
    int x, y, width, height;
};

// A 4:3 picture, as on the PC's monitor (SKYROAM_ASPECT=1).
constexpr int CRT_ASPECT_WIDTH = 4;
constexpr int CRT_ASPECT_HEIGHT = 3;

// The whole multiple a picture of source pixels is first enlarged by, with
// nearest-neighbour, before a linear step to target pixels: the largest
// that fits, except that between 1x and 2x it is 2x, so that the linear
// step shrinks and blends only the pixels on an edge.
int prescale_factor(int target, int source);

// The largest rectangle of the shape aspect_width:aspect_height that fits
// an output of output_width x output_height, centred.
PictureRect fit_picture(int output_width, int output_height, int aspect_width, int aspect_height);

// Where the picture goes in an output (a window, an area of the page), all
// in device pixels: the picture enlarged by whole multiples
// (nearest-neighbour) to the canvas, which is shown at rect, a further
// smooth step unless the two sizes agree.
struct ScreenLayout {
    PictureRect rect;       // the picture's place in the output
    int canvas_width = 0;   // the enlarged picture's own pixels
    int canvas_height = 0;
    bool smooth = false;    // rect differs from the canvas: the last step smooths
};

// The layout for a picture of width x height in an output of
// output_width x output_height, with the settings' scaling and aspect.
ScreenLayout screen_layout(int output_width, int output_height, int width, int height, const HostSettings& settings);

// One output pixel (a column or a row) of a scaling: it shows source pixel
// first, blended with source pixel second by weight / 256.
struct ScaleStep {
    int first, second;
    int weight;
};

// The steps of one direction of a layout: output pixels showing source
// pixels enlarged by a whole multiple to canvas pixels, then stretched to
// the output by sampling at pixel centres, linearly when smooth (as a
// renderer's linear filter does, edges clamped), else to the nearest.
std::vector<ScaleStep> scale_steps(int output, int source, int canvas, bool smooth);

// Rows first..last of the output (0 is the first row of the picture)
// through the steps of its columns and rows, as 0xFFRRGGBB pixels at out,
// each row pitch pixels after the last: the whole scaling of a layout made
// at once on the CPU.
void scale_to_argb(const uint8_t* indices, int width, const uint8_t palette[DAC_ENTRIES][3],
                   const std::vector<ScaleStep>& columns, const std::vector<ScaleStep>& rows, int first, int last,
                   uint32_t* out, size_t pitch);

// The output rows that show any of source rows first..last.
void output_rows_showing(const std::vector<ScaleStep>& rows, int first, int last, int& out_first, int& out_last);
