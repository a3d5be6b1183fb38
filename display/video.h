// Graphics mode, the palette, the off-screen frame and its row table.
#pragma once

#include <cstdint>

#include "platform/pc.h"

// The frame is graphics mode's screen.
constexpr int SCREEN_WIDTH = GRAPHICS_WIDTH;
constexpr int SCREEN_HEIGHT = GRAPHICS_HEIGHT;
constexpr int SCREEN_BYTES = SCREEN_WIDTH * SCREEN_HEIGHT;
constexpr int PALETTE_ENTRIES = 256;
// Only the low 8 bits of a polygon's shade reach its pixels.
constexpr int SHADE_BYTE_MASK = 0xFF;

// The program's 256 colours, 6-bit red, green, blue; fixed data.
extern const uint8_t palette[PALETTE_ENTRIES][3];
// The frame being drawn; cleared and filled every frame, then presented.
extern uint8_t back_buffer[SCREEN_BYTES];
// row_offset[y] = y * 320; written once by build_row_table.
extern int32_t row_offset[SCREEN_HEIGHT];
// Graphics-mode display memory; fixed for the whole run.
extern uint8_t* const display_memory;

void build_row_table();
void init_display();
void set_palette(const uint8_t table[PALETTE_ENTRIES][3]);
