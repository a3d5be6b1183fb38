// The page's picture of the PC's screen: palette indices as the RGBA pixels
// of a canvas, and where that canvas sits in the page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hosts/shared/settings.h"
#include "hosts/window/picture.h"
#include "platform/pc_inside.h"

// Palette indices through a 6-bit palette into RGBA bytes, as a canvas's
// ImageData holds them.
void indices_to_rgba(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint8_t* out);

// Where the picture goes in an area of the page, all in device pixels: the
// canvas holds the picture enlarged by whole multiples (nearest-neighbour)
// and the page shows the canvas at rect, which is a further smooth step
// unless the two sizes agree.
struct PageLayout {
    PictureRect rect;       // the picture's place in the area
    int canvas_width = 0;   // the canvas's own pixels
    int canvas_height = 0;
    bool smooth = false;    // rect differs from the canvas: the page smooths the last step
};

// The layout for a picture of width x height in an area of the page.
PageLayout page_layout(int area_width, int area_height, int width, int height, const HostSettings& settings);

// FNV-1a over the 64000 indices of display memory, then the DAC's 768
// components: what a presented frame is, in one number.
uint32_t frame_hash(const uint8_t* display, const uint8_t dac[DAC_ENTRIES][3]);
