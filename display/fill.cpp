// Polygon fill: edges walked into per-row crossing tables, one span per row.
// Must leave the pixels and the edge tables of reference::fill_polygon
// (reference/frame.cpp).
#include "display/fill.h"

#include "display/span.h"
#include "display/trace.h"
#include "scene/lanes.h"

int32_t edge_left[SCREEN_HEIGHT];
int32_t edge_right[SCREEN_HEIGHT];

namespace {

// Rows dirty_top .. dirty_bottom - 1 may hold crossings that an edge walk
// wrote; every other row holds 320 and 0. The tables start as zeros, so at
// first every row counts as dirty. Written by fill_outline.
int32_t dirty_top = 0;
int32_t dirty_bottom = SCREEN_HEIGHT;

// Resets the dirty rows to 320 and 0, in groups of 4 rows from a multiple
// of 4: the rows around them that get reset too were clean already.
void reset_dirty_rows()
{
    const Lanes width = lanes_of(SCREEN_WIDTH), zero = lanes_of(0);
    for (int32_t y = dirty_top & -LANES; y < dirty_bottom; y += LANES) {
        store_lanes(edge_left + y, width);
        store_lanes(edge_right + y, zero);
    }
    dirty_top = SCREEN_HEIGHT;
    dirty_bottom = 0;
}

// The edges of a closed outline walk every row from its top row up to its
// bottom row, so those are the rows it can make dirty.
void mark_dirty(int32_t first, int32_t last)
{
    dirty_top = first < dirty_top ? first : dirty_top;
    dirty_bottom = last > dirty_bottom ? last : dirty_bottom;
}

// The spans of rows first .. last - 1 from the edge tables.
void fill_spans(int32_t first, int32_t last, uint8_t value)
{
    Block b = block_of(value);
    for (int32_t y = first; y < last; y++)
        if (edge_left[y] < edge_right[y])
            fill_span(back_buffer + row_offset[y] + edge_left[y], edge_right[y] - edge_left[y], b);
}

// Per row the smaller of the two sides' crossings is the left one.
template <bool PIXELS>
void combine_sides(int32_t first, int32_t last, uint8_t value)
{
    Block b = block_of(value);
    for (int32_t y = first; y < last; y++) {
        auto [l, r] = row_span(y);
        edge_left[y] = l;
        edge_right[y] = r;
        if (PIXELS && l < r)
            fill_span(back_buffer + row_offset[y] + l, r - l, b);
    }
}

// fill_polygon, and with PIXELS false its edge tables alone.
//
// Only the rows that earlier walks touched are reset, and only the rows
// this polygon's edges reach are scanned for spans; afterwards the tables
// hold what resetting and scanning all 200 rows would leave.
//
// An outline wholly left of the screen leaves its rows at 0 and 0, and one
// wholly right of it at 320 and 320, with no span to fill. A monotone
// outline has one crossing per row on each side of its round, so each side
// is traced on its own and the smaller crossing of a row is its left one;
// any other outline has its edges walked into the tables one by one.
template <bool PIXELS>
void fill_outline(const Polygon& polygon)
{
    reset_dirty_rows();
    const ClipVertex* c = polygon.clip;
    int count = polygon.clip_count;
    if (count <= 0)
        return;
    OutlineShape s = outline_shape(c, count);
    int32_t first = s.top < 0 ? 0 : s.top;
    int32_t last = s.bottom > SCREEN_HEIGHT ? SCREEN_HEIGHT : s.bottom;
    if (first >= last)
        return;
    mark_dirty(first, last);
    if (s.right <= 0) {
        set_rows(edge_left, first, last, 0);
        return;
    }
    if (s.left >= SCREEN_WIDTH) {
        set_rows(edge_right, first, last, SCREEN_WIDTH);
        return;
    }
    uint8_t value = static_cast<uint8_t>(polygon.shade & SHADE_BYTE_MASK);
    if (s.monotone) {
        trace_sides(c, count, s, 0, SCREEN_HEIGHT);
        combine_sides<PIXELS>(first, last, value);
        return;
    }
    walk_outline(c, count, edge_left, edge_right);
    if (PIXELS)
        fill_spans(first, last, value);
}

}  // namespace

void fill_polygon(const Polygon& polygon) { fill_outline<true>(polygon); }

void make_edge_tables(const Polygon& polygon) { fill_outline<false>(polygon); }
