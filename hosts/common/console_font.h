// The 8x16 text-mode font, one glyph per code page 437 code. Made at build
// time from a Linux console font, so nothing is read at run time.
#pragma once

#include <cstdint>

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;
constexpr int GLYPH_COUNT = 256;

// Row bitmaps of each glyph, top row first, leftmost pixel in bit 7;
// written by the build's font generator.
extern const uint8_t CONSOLE_FONT[GLYPH_COUNT][GLYPH_HEIGHT];
