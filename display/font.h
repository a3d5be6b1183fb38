// The built-in 6x6 font and the two routines that draw text straight into
// display memory.
#pragma once

#include <array>
#include <cstdint>

constexpr int GLYPH_SIZE = 6;  // cell columns and rows; the pen advance

// One 6x6 cell, row by row from the top; 1 marks a character pixel.
struct Glyph {
    uint8_t pixels[GLYPH_SIZE * GLYPH_SIZE];
};

// The glyph of each byte code, or null where the font has none.
extern const std::array<const Glyph*, 256> font_glyphs;

// Sets only the character pixels; leaves the rest of each cell alone.
void draw_text(int32_t x, int32_t y, uint8_t colour, const char* text);
// Paints whole cells: character pixels in foreground, others in background.
void draw_text_opaque(int32_t x, int32_t y, uint8_t foreground, uint8_t background, const char* text);
