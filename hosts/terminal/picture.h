// The 320x200 picture in terminal cells: where it goes at the 4:3 shape,
// how it is box-filtered to that size, and the colours a terminal takes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.h"

// A half-block pixel is half a cell: a cell holds an upper and a lower one.
constexpr int PIXELS_PER_CELL_ROW = 2;

// The picture's place on a terminal of columns x rows cells, in half-block
// pixels: the canvas is columns wide and 2 * rows high.
struct PictureLayout {
    int columns = 0;
    int rows = 0;
    int left = 0;  // first pixel column of the picture
    int top = 0;   // first pixel row
    int width = 0;
    int height = 0;
};

// The largest 4:3 picture that fits, centred, and at most the screen's own
// 320 pixels wide: a larger terminal only gets black around it. pixel_aspect
// is the width of a half-block pixel over its height (1.0 when a cell is
// twice as tall as wide).
PictureLayout fit_picture(int columns, int rows, double pixel_aspect);

// The terminal's row of the picture's last half-block pixel.
int last_picture_row(const PictureLayout& layout);

// fit_picture, leaving the terminal's last row free for the rates: when the
// picture would reach it, the picture is fitted to the rows above it (a
// terminal of one row has none to spare).
PictureLayout fit_picture_above_status_row(int columns, int rows, double pixel_aspect);

// One destination pixel's share of each source pixel along one axis: the
// overlap of their spans, summing to the source length for every pixel.
struct BoxWeight {
    int source;
    int weight;
};
struct BoxAxis {
    int source_length = 0;
    std::vector<std::vector<BoxWeight>> pixels;  // one list per destination pixel
};
BoxAxis box_axis(int source_length, int destination_length);

// Scales the picture (palette indices through the 6-bit DAC) to width x
// height colours 0xRRGGBB, each the exact rounded average of the source
// area it covers.
void scale_picture(const uint8_t* pixels, const uint8_t dac[256][3], const BoxAxis& across, const BoxAxis& down,
                   std::vector<uint32_t>& out);

// The nearest colour of the 256-colour palette's 6x6x6 cube and grey ramp
// (entries 16..255) by the distance in OKLab, for terminals without 24-bit
// colour.
int nearest_256_colour(uint32_t rgb);
