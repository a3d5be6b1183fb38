// The page's picture of the PC's screen: palette indices as the RGBA pixels
// of a canvas (screen_layout of hosts/common/screen_picture.h places it), and the
// hash of a presented frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hosts/common/screen_picture.h"
#include "platform/pc_host.h"

// Palette indices through a 6-bit palette into RGBA bytes, as a canvas's
// ImageData holds them.
void indices_to_rgba(const uint8_t* indices, size_t count, const uint8_t palette[DAC_ENTRIES][3], uint8_t* out);

// FNV-1a over the 64000 indices of display memory, then the DAC's 768
// components: what a presented frame is, in one number.
uint32_t frame_hash(const uint8_t* display, const uint8_t dac[DAC_ENTRIES][3]);
