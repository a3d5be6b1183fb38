// Scan-line fill of one projected outline into back_buffer.
#pragma once

#include <cstdint>

#include "display/video.h"
#include "scene/tables.h"

// Per row, the leftmost crossing of the current polygon (first column of the
// span), reset to 320; written by the edge walks of one fill_polygon.
extern int32_t edge_left[SCREEN_HEIGHT];
// Per row, the rightmost crossing (column after the span), reset to 0.
extern int32_t edge_right[SCREEN_HEIGHT];

// Fills the outline's sx, sy in the low 8 bits of shade, half-open in both
// directions: rows top up to bottom, columns left crossing up to right.
void fill_polygon(const Polygon& polygon);

// Leaves the edge tables as fill_polygon would, without writing a pixel.
void make_edge_tables(const Polygon& polygon);
