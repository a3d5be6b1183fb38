// Polygon fill: edges walked into per-row crossing tables, one span per row.
#include "display/fill.h"

#include <cstring>

int32_t edge_left[SCREEN_HEIGHT];
int32_t edge_right[SCREEN_HEIGHT];

namespace {

constexpr int SHADE_BYTE_MASK = 0xFF;
constexpr int STEP_BITS = 16;
constexpr int64_t STEP_ONE = int64_t{1} << STEP_BITS;
// Spans this long or longer go to the library's block fill; shorter ones
// are written inline, where a call would cost more than the pixels.
constexpr int32_t LONG_SPAN = 128;

// Rows dirty_top .. dirty_bottom - 1 may hold crossings that scan_edge
// wrote; every other row holds 320 and 0. The tables start as zeros, so at
// first every row counts as dirty. Written by scan_edge and fill_polygon.
int32_t dirty_top = 0;
int32_t dirty_bottom = SCREEN_HEIGHT;

using Block = uint8_t __attribute__((vector_size(16)));
constexpr int32_t BLOCK_BYTES = sizeof(Block);

// 16 bytes of 0xFF then 16 of 0: the 16 bytes from 16 - n on keep the
// first n bytes of a block.
constexpr uint8_t SPAN_MASKS[2 * BLOCK_BYTES] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

Block load_block(const uint8_t* at)
{
    Block b;
    std::memcpy(&b, at, sizeof b);
    return b;
}

void store_block(uint8_t* at, Block b) { std::memcpy(at, &b, sizeof b); }

// Sets n bytes at `at` to v, where `end` is the end of the buffer. A span
// of up to 16 bytes rewrites one block with the bytes after the span kept;
// up to 64 bytes takes two or four block stores that may overlap; longer
// ones a loop of them or, from LONG_SPAN on, the library's block fill.
void fill_span(uint8_t* at, int32_t n, uint8_t v, const uint8_t* end)
{
    Block b = {v, v, v, v, v, v, v, v, v, v, v, v, v, v, v, v};
    if (n <= BLOCK_BYTES) {
        if (at + BLOCK_BYTES <= end) {
            Block keep = load_block(SPAN_MASKS + BLOCK_BYTES - n);
            store_block(at, (b & keep) | (load_block(at) & ~keep));
        } else {
            for (int32_t i = 0; i < n; i++)
                at[i] = v;
        }
    } else if (n <= 2 * BLOCK_BYTES) {
        store_block(at, b);
        store_block(at + n - BLOCK_BYTES, b);
    } else if (n <= 4 * BLOCK_BYTES) {
        store_block(at, b);
        store_block(at + BLOCK_BYTES, b);
        store_block(at + n - 2 * BLOCK_BYTES, b);
        store_block(at + n - BLOCK_BYTES, b);
    } else if (n < LONG_SPAN) {
        uint8_t* last = at + n - BLOCK_BYTES;
        for (; at < last; at += BLOCK_BYTES)
            store_block(at, b);
        store_block(last, b);
    } else {
        std::memset(at, v, n);
    }
}

// Widens the dirty rows to include first .. last - 1.
inline void mark_dirty(int32_t first, int32_t last)
{
    if (first < dirty_top)
        dirty_top = first;
    if (last > dirty_bottom)
        dirty_bottom = last;
}

// The walk of scan_edge. Every crossing of an edge lies between the
// columns of its two ends (the truncated step never overshoots), so an
// edge wholly left of the screen only sets its rows' left crossings to 0
// and one wholly right of it only sets the right crossings to 320. Other
// crossings are clamped to 0..320 and then lower the left and raise the
// right: the same as testing each against the raw column and clamping
// what is stored, since the left is never below 0 and the right never
// above 320.
inline void walk_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (y0 > y1) {
        int32_t t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
    }
    int32_t first = y0 < 0 ? 0 : y0;
    int32_t last = y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1;  // rows first .. last - 1
    if (first >= last)
        return;
    mark_dirty(first, last);
    if (x0 <= 0 && x1 <= 0) {
        for (int32_t y = first; y < last; y++)
            edge_left[y] = 0;
        return;
    }
    if (x0 >= SCREEN_WIDTH && x1 >= SCREEN_WIDTH) {
        for (int32_t y = first; y < last; y++)
            edge_right[y] = SCREEN_WIDTH;
        return;
    }
    int64_t dy = static_cast<int64_t>(y1) - y0;
    int64_t step = (static_cast<int64_t>(x1) - x0) * STEP_ONE / dy;
    int64_t x = static_cast<int64_t>(x0) * STEP_ONE + (first - static_cast<int64_t>(y0)) * step;
    for (int32_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> STEP_BITS;
        int32_t c = xi < 0 ? 0 : (xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi));
        edge_left[y] = c < edge_left[y] ? c : edge_left[y];
        edge_right[y] = c > edge_right[y] ? c : edge_right[y];
    }
}

// The crossings of one edge whose top end is (x0, y0), clamped to 0..320,
// written into `crossing` for the edge's rows on the screen; the same
// columns walk_edge tests.
inline void trace_edge(int32_t* crossing, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t first = y0 < 0 ? 0 : y0;
    int32_t last = y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1;
    if (first >= last)
        return;
    if ((x0 <= 0 && x1 <= 0) || (x0 >= SCREEN_WIDTH && x1 >= SCREEN_WIDTH)) {
        int32_t column = x0 <= 0 ? 0 : SCREEN_WIDTH;
        for (int32_t y = first; y < last; y++)
            crossing[y] = column;
        return;
    }
    int64_t dy = static_cast<int64_t>(y1) - y0;
    int64_t step = (static_cast<int64_t>(x1) - x0) * STEP_ONE / dy;
    int64_t x = static_cast<int64_t>(x0) * STEP_ONE + (first - static_cast<int64_t>(y0)) * step;
    for (int32_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> STEP_BITS;
        crossing[y] = xi < 0 ? 0 : (xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi));
    }
}

// True when the outline's rows only go down and then only up again, going
// round from its top: then every row from the top row to the bottom row
// has exactly two crossings, one on each side of the round.
bool monotone(const ClipVertex* c, int count)
{
    int changes = 0, first_sign = 0, sign = 0;
    for (int i = 0; i < count; i++) {
        int32_t a = c[i].sy, b = c[i + 1 < count ? i + 1 : 0].sy;
        int s = (b > a) - (b < a);
        if (s == 0)
            continue;
        if (first_sign == 0)
            first_sign = s;
        else if (s != sign)
            changes++;
        sign = s;
    }
    changes += sign != first_sign;
    return changes <= 2;
}

// Traces the side of the round that starts at the top entry and goes on
// in `direction` (+1 or count - 1) until it reaches the bottom row.
void trace_side(int32_t* crossing, const ClipVertex* c, int count, int top, int direction, int32_t bottom)
{
    for (int i = top; c[i].sy != bottom;) {
        int j = i + direction;
        j = j >= count ? j - count : j;
        trace_edge(crossing, c[i].sx, c[i].sy, c[j].sx, c[j].sy);
        i = j;
    }
}

}  // namespace

// The column and step are 16.16 values kept in 64 bits, so edges whose ends
// lie far off the screen still cross every row at the right column. Rows
// above the screen are stepped over in one multiplication, which gives the
// same column as adding the step row by row.
void scan_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { walk_edge(x0, y0, x1, y1); }

// Only the rows that earlier walks touched are reset, and only the rows
// this polygon's edges reach are scanned for spans; afterwards the tables
// hold what resetting and scanning all 200 rows would leave.
//
// The edges of a closed outline walk every row from its top row up to its
// bottom row. So an outline wholly left of the screen leaves exactly those
// rows at 0 and 0, and one wholly right of it at 320 and 320, with no span
// to fill.
void fill_polygon(const Polygon& polygon)
{
    for (int32_t y = dirty_top; y < dirty_bottom; y++) {
        edge_left[y] = SCREEN_WIDTH;
        edge_right[y] = 0;
    }
    dirty_top = SCREEN_HEIGHT;
    dirty_bottom = 0;
    const ClipVertex* c = polygon.clip;
    int count = polygon.clip_count;
    if (count <= 0)
        return;
    int32_t left = c[0].sx, right = c[0].sx, top = c[0].sy, bottom = c[0].sy;
    for (int i = 1; i < count; i++) {
        left = c[i].sx < left ? c[i].sx : left;
        right = c[i].sx > right ? c[i].sx : right;
        top = c[i].sy < top ? c[i].sy : top;
        bottom = c[i].sy > bottom ? c[i].sy : bottom;
    }
    int32_t first = top < 0 ? 0 : top;
    int32_t last = bottom > SCREEN_HEIGHT ? SCREEN_HEIGHT : bottom;
    if (first >= last)
        return;
    if (right <= 0 || left >= SCREEN_WIDTH) {
        mark_dirty(first, last);
        int32_t* side = right <= 0 ? edge_left : edge_right;
        int32_t column = right <= 0 ? 0 : SCREEN_WIDTH;
        for (int32_t y = first; y < last; y++)
            side[y] = column;
        return;
    }
    uint8_t value = static_cast<uint8_t>(polygon.shade & SHADE_BYTE_MASK);
    const uint8_t* end = back_buffer + SCREEN_BYTES;
    if (monotone(c, count)) {
        // One side's crossings go into edge_left and the other's into
        // edge_right; per row the smaller is the left one.
        mark_dirty(first, last);
        int t = 0;
        while (c[t].sy != top)
            t++;
        trace_side(edge_left, c, count, t, 1, bottom);
        trace_side(edge_right, c, count, t, count - 1, bottom);
        for (int32_t y = first; y < last; y++) {
            int32_t a = edge_left[y], b = edge_right[y];
            int32_t l = a < b ? a : b, r = a < b ? b : a;
            edge_left[y] = l;
            edge_right[y] = r;
            if (l < r)
                fill_span(back_buffer + row_offset[y] + l, r - l, value, end);
        }
        return;
    }
    for (int i = 0; i < count - 1; i++)
        walk_edge(c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
    walk_edge(c[count - 1].sx, c[count - 1].sy, c[0].sx, c[0].sy);
    for (int32_t y = dirty_top; y < dirty_bottom; y++)
        if (edge_left[y] < edge_right[y])
            fill_span(back_buffer + row_offset[y] + edge_left[y], edge_right[y] - edge_left[y], value, end);
}
