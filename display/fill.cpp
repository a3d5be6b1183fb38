// Polygon fill: edges walked into per-row crossing tables, one span per row.
#include "display/fill.h"

#include <cstring>

int32_t edge_left[SCREEN_HEIGHT];
int32_t edge_right[SCREEN_HEIGHT];

namespace {

constexpr int SHADE_BYTE_MASK = 0xFF;
constexpr int STEP_BITS = 16;
constexpr int64_t STEP_ONE = int64_t{1} << STEP_BITS;

// 16 bytes of a row, and 4 rows' columns: the units the fill works in.
using Block = uint8_t __attribute__((vector_size(16)));
using Rows = int32_t __attribute__((vector_size(16)));
using RowSteps = uint32_t __attribute__((vector_size(16)));
constexpr int32_t BLOCK_BYTES = sizeof(Block);
constexpr int LANES = sizeof(Rows) / sizeof(int32_t);
// A walk of 4 rows at a time in 32 bits needs 4 steps to fit in 32 bits.
constexpr int64_t MAX_LANE_STEP = int64_t{1} << 29;

// Rows dirty_top .. dirty_bottom - 1 may hold crossings that scan_edge
// wrote; every other row holds 320 and 0. The tables start as zeros, so at
// first every row counts as dirty. Written by scan_edge and fill_polygon.
int32_t dirty_top = 0;
int32_t dirty_bottom = SCREEN_HEIGHT;

// The crossings of the two sides of a monotone outline, per row, with room
// for a last group of 4 rows to run past row 199; written by fill_polygon.
int32_t side_a[SCREEN_HEIGHT + LANES];
int32_t side_b[SCREEN_HEIGHT + LANES];

template <class V>
V load(const void* at)
{
    V v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <class V>
void store(void* at, V v)
{
    std::memcpy(at, &v, sizeof v);
}

Rows lanes_of(int32_t v) { return Rows{v, v, v, v}; }

// Sets rows first .. last - 1 of a table to v, 4 rows a store; the last
// store may overlap the one before it.
void set_rows(int32_t* table, int32_t first, int32_t last, int32_t v)
{
    Rows r = lanes_of(v);
    if (last - first >= LANES) {
        for (int32_t y = first; y < last - LANES; y += LANES)
            store(table + y, r);
        store(table + last - LANES, r);
    } else {
        for (int32_t y = first; y < last; y++)
            table[y] = v;
    }
}

// Sets rows first .. last - 1 of a side to v, and maybe up to 3 rows more.
void set_side_rows(int32_t* side, int32_t first, int32_t last, int32_t v)
{
    for (int32_t y = first; y < last; y += LANES)
        store(side + y, lanes_of(v));
}

// Resets the dirty rows to 320 and 0, in groups of 4 rows from a multiple
// of 4: the rows around them that get reset too were clean already.
void reset_dirty_rows()
{
    const Rows width = lanes_of(SCREEN_WIDTH), zero = lanes_of(0);
    for (int32_t y = dirty_top & -LANES; y < dirty_bottom; y += LANES) {
        store(edge_left + y, width);
        store(edge_right + y, zero);
    }
    dirty_top = SCREEN_HEIGHT;
    dirty_bottom = 0;
}

// Sets n bytes at `at` to the byte of b with stores that may overlap: two
// of the largest size that fits twice up to 32 bytes, four blocks up to
// 64. Longer spans go to the library's block fill, which the frame
// benchmark found faster there than a loop of blocks or an inline rep
// stosb; below 64 bytes its call costs more than the pixels. Nothing is
// read back, so no store waits for the spans just written beside it.
inline void fill_span(uint8_t* at, int32_t n, Block b)
{
    if (n <= BLOCK_BYTES) {
        if (n >= 8) {
            uint64_t w = reinterpret_cast<uint64_t __attribute__((vector_size(16)))>(b)[0];
            store(at, w);
            store(at + n - 8, w);
        } else if (n >= 4) {
            uint32_t w = reinterpret_cast<uint32_t __attribute__((vector_size(16)))>(b)[0];
            store(at, w);
            store(at + n - 4, w);
        } else if (n >= 2) {
            uint16_t w = reinterpret_cast<uint16_t __attribute__((vector_size(16)))>(b)[0];
            store(at, w);
            store(at + n - 2, w);
        } else {
            *at = b[0];
        }
    } else if (n <= 2 * BLOCK_BYTES) {
        store(at, b);
        store(at + n - BLOCK_BYTES, b);
    } else if (n <= 4 * BLOCK_BYTES) {
        store(at, b);
        store(at + BLOCK_BYTES, b);
        store(at + n - 2 * BLOCK_BYTES, b);
        store(at + n - BLOCK_BYTES, b);
    } else {
        std::memset(at, b[0], n);
    }
}

Block block_of(uint8_t value)
{
    return Block{value, value, value, value, value, value, value, value,
                 value, value, value, value, value, value, value, value};
}

// The spans of rows first .. last - 1 from the edge tables.
void fill_spans(int32_t first, int32_t last, uint8_t value)
{
    Block b = block_of(value);
    for (int32_t y = first; y < last; y++)
        if (edge_left[y] < edge_right[y])
            fill_span(back_buffer + row_offset[y] + edge_left[y], edge_right[y] - edge_left[y], b);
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
void walk_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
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
        set_rows(edge_left, first, last, 0);
        return;
    }
    if (x0 >= SCREEN_WIDTH && x1 >= SCREEN_WIDTH) {
        set_rows(edge_right, first, last, SCREEN_WIDTH);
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

bool fits_32_bits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The crossings of one edge whose top end is (x0, y0), clamped to 0..320,
// written into `side` for the edge's rows on the screen: the columns that
// walk_edge tests. Where the 16.16 columns of those rows all fit in 32
// bits they are stepped 4 rows at a time; the last group may write up to
// 3 rows past the edge's last one.
void trace_edge(int32_t* side, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int32_t first = y0 < 0 ? 0 : y0;
    int32_t last = y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1;
    if (first >= last)
        return;
    if ((x0 <= 0 && x1 <= 0) || (x0 >= SCREEN_WIDTH && x1 >= SCREEN_WIDTH)) {
        set_side_rows(side, first, last, x0 <= 0 ? 0 : SCREEN_WIDTH);
        return;
    }
    int64_t dy = static_cast<int64_t>(y1) - y0;
    int64_t step = (static_cast<int64_t>(x1) - x0) * STEP_ONE / dy;
    int64_t x = static_cast<int64_t>(x0) * STEP_ONE + (first - static_cast<int64_t>(y0)) * step;
    if (step > -MAX_LANE_STEP && step < MAX_LANE_STEP && fits_32_bits(x) && fits_32_bits(x + (last - 1 - first) * step)) {
        // Lanes hold rows y .. y + 3; past the edge's last row they may
        // wrap, which nothing reads.
        RowSteps column = {static_cast<uint32_t>(x), static_cast<uint32_t>(x + step),
                           static_cast<uint32_t>(x + 2 * step), static_cast<uint32_t>(x + 3 * step)};
        uint32_t group_step = static_cast<uint32_t>(LANES * step);
        RowSteps advance = {group_step, group_step, group_step, group_step};
        const Rows zero = lanes_of(0), width = lanes_of(SCREEN_WIDTH);
        for (int32_t y = first; y < last; y += LANES, column += advance) {
            Rows c = reinterpret_cast<Rows>(column) >> STEP_BITS;
            c = c < zero ? zero : c;
            c = c > width ? width : c;
            store(side + y, c);
        }
        return;
    }
    for (int32_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> STEP_BITS;
        side[y] = xi < 0 ? 0 : (xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi));
    }
}

// Traces the side of the round that starts at the top entry and goes on
// in `direction` (+1 or count - 1) until it reaches the bottom row.
void trace_side(int32_t* side, const ClipVertex* c, int count, int top, int direction, int32_t bottom)
{
    for (int i = top; c[i].sy != bottom;) {
        int j = i + direction;
        j = j >= count ? j - count : j;
        trace_edge(side, c[i].sx, c[i].sy, c[j].sx, c[j].sy);
        i = j;
    }
}

// Per row the smaller of the two sides' crossings is the left one; the
// spans are filled on the way, and the edge tables written when kept.
template <bool KEEP_TABLES>
void combine_sides(int32_t first, int32_t last, uint8_t value)
{
    Block b = block_of(value);
    for (int32_t y = first; y < last; y++) {
        int32_t a = side_a[y], c = side_b[y];
        int32_t l = a < c ? a : c, r = a < c ? c : a;
        if (KEEP_TABLES) {
            edge_left[y] = l;
            edge_right[y] = r;
        }
        if (l < r)
            fill_span(back_buffer + row_offset[y] + l, r - l, b);
    }
}

// fill_polygon, and with KEEP_TABLES false the same pixels with the edge
// tables of a monotone outline left alone (see paint_polygon).
//
// Only the rows that earlier walks touched are reset, and only the rows
// this polygon's edges reach are scanned for spans; afterwards the tables
// hold what resetting and scanning all 200 rows would leave.
//
// The edges of a closed outline walk every row from its top row up to its
// bottom row. So an outline wholly left of the screen leaves exactly those
// rows at 0 and 0, and one wholly right of it at 320 and 320, with no span
// to fill. A monotone outline has one crossing per row on each side of
// its round, so each side is traced on its own and the smaller crossing
// of a row is its left one; any other outline has its edges walked into
// the tables one by one.
template <bool KEEP_TABLES>
void fill_outline(const Polygon& polygon)
{
    if (KEEP_TABLES)
        reset_dirty_rows();
    const ClipVertex* c = polygon.clip;
    int count = polygon.clip_count;
    if (count <= 0)
        return;
    // One look round the outline: its bounds, its first top entry, and how
    // often its rows turn between going down and going up. Round a closed
    // outline the turns are even in number, so leaving out the one back at
    // the start still tells 2 from 4 or more.
    int32_t left = c[0].sx, right = c[0].sx, top = c[0].sy, bottom = c[0].sy;
    int t = 0, turns = 0, way = 0;
    for (int i = 0; i < count; i++) {
        int32_t x = c[i].sx, y = c[i].sy, next = c[i + 1 < count ? i + 1 : 0].sy;
        left = x < left ? x : left;
        right = x > right ? x : right;
        t = y < top ? i : t;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
        int w = (next > y) - (next < y);
        turns += w != 0 && way != 0 && w != way;
        way = w == 0 ? way : w;
    }
    int32_t first = top < 0 ? 0 : top;
    int32_t last = bottom > SCREEN_HEIGHT ? SCREEN_HEIGHT : bottom;
    if (first >= last)
        return;
    if (right <= 0 || left >= SCREEN_WIDTH) {
        if (KEEP_TABLES) {
            mark_dirty(first, last);
            if (right <= 0)
                set_rows(edge_left, first, last, 0);
            else
                set_rows(edge_right, first, last, SCREEN_WIDTH);
        }
        return;
    }
    uint8_t value = static_cast<uint8_t>(polygon.shade & SHADE_BYTE_MASK);
    if (turns <= 2) {
        if (KEEP_TABLES)
            mark_dirty(first, last);
        trace_side(side_a, c, count, t, 1, bottom);
        trace_side(side_b, c, count, t, count - 1, bottom);
        combine_sides<KEEP_TABLES>(first, last, value);
        return;
    }
    if (!KEEP_TABLES)
        reset_dirty_rows();
    for (int i = 0; i < count - 1; i++)
        walk_edge(c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
    walk_edge(c[count - 1].sx, c[count - 1].sy, c[0].sx, c[0].sy);
    fill_spans(dirty_top, dirty_bottom, value);
}

}  // namespace

// The column and step are 16.16 values kept in 64 bits, so edges whose ends
// lie far off the screen still cross every row at the right column. Rows
// above the screen are stepped over in one multiplication, which gives the
// same column as adding the step row by row.
void scan_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { walk_edge(x0, y0, x1, y1); }

void fill_polygon(const Polygon& polygon) { fill_outline<true>(polygon); }

void paint_polygon(const Polygon& polygon) { fill_outline<false>(polygon); }
