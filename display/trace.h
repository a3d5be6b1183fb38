// The crossings of a projected outline with the screen's rows: the part
// of the fill that the painters share.
#pragma once

#include <cstdint>

#include "display/video.h"
#include "scene/tables.h"

// Rows stepped at a time when tracing an edge.
constexpr int TRACE_LANES = 4;

// Sets rows first .. last - 1 of a per-row table to v, exactly those.
inline void set_rows(int32_t* table, int32_t first, int32_t last, int32_t v)
{
    for (int32_t y = first; y < last; y++)
        table[y] = v;
}

// The crossings of the two sides of an outline, per row, with room for a
// last group of rows to run past row 199: the side met going forward round
// the outline from its top (in vertex order) and the side met going
// backward. Written by trace_sides, and by the painters' edge walks, which
// keep the left crossing in forward_side and the right in backward_side.
extern int32_t forward_side[SCREEN_HEIGHT + TRACE_LANES];
extern int32_t backward_side[SCREEN_HEIGHT + TRACE_LANES];

// A row's span from the sides' crossings: the smaller is its first column,
// the larger the column after its last.
struct RowSpan {
    int32_t left, right;
};

inline RowSpan row_span(int32_t y)
{
    int32_t a = forward_side[y], b = backward_side[y];
    return {a < b ? a : b, a < b ? b : a};
}

// What one look round an outline tells: its bounds, its first top entry,
// and whether its rows go down once and up once (monotone).
struct OutlineShape {
    int32_t left, right, top, bottom;
    int top_entry;
    bool monotone;
};

// The shape of an outline of count >= 1 entries.
OutlineShape outline_shape(const ClipVertex* c, int count);

// The plain scan_edge (reference/frame.h) on the given tables, for the
// rows of the edge on the screen.
void walk_edge(int32_t* left, int32_t* right, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Every edge of the outline, the closing one last, walked into the tables.
void walk_outline(const ClipVertex* c, int count, int32_t* left, int32_t* right);

// The crossings of a monotone outline's two sides into forward_side and backward_side,
// clamped to 0..320, for its rows within rows from .. to - 1 (0 <= from,
// to <= 200): per row the smaller is the left crossing and the larger the
// right one. Up to 3 rows past the last may be written too.
void trace_sides(const ClipVertex* c, int count, const OutlineShape& shape, int32_t from, int32_t to);
