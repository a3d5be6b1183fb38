// Edge walks and side tracing of projected outlines. Every crossing must be
// the one reference::scan_edge (reference/frame.cpp) records.
#include "display/trace.h"

#include "scene/cpu.h"
#include "scene/lanes.h"

int32_t forward_side[SCREEN_HEIGHT + TRACE_LANES];
int32_t backward_side[SCREEN_HEIGHT + TRACE_LANES];

namespace {

constexpr int STEP_BITS = 16;
constexpr int64_t STEP_ONE = int64_t{1} << STEP_BITS;

static_assert(LANES == TRACE_LANES);
// A walk of 4 rows at a time in 32 bits needs 4 steps to fit in 32 bits.
constexpr int64_t MAX_LANE_STEP = int64_t{1} << 29;

// Sets rows first .. last - 1 of a side to v, and maybe up to 3 rows more.
void set_side_rows(int32_t* side, int32_t first, int32_t last, int32_t v)
{
    for (int32_t y = first; y < last; y += TRACE_LANES)
        store_lanes(side + y, lanes_of(v));
}

// The 16.16 column of the edge from (x0, y0) down to (x1, y1) at row
// `first`, and its step per row; rows above `first` are stepped over in
// one multiplication, which gives the column adding the step row by row
// would.
struct EdgeColumn {
    int64_t x, step;
};

EdgeColumn column_at(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t first)
{
    int64_t dy = static_cast<int64_t>(y1) - y0;
    int64_t step = (static_cast<int64_t>(x1) - x0) * STEP_ONE / dy;
    return {static_cast<int64_t>(x0) * STEP_ONE + (first - static_cast<int64_t>(y0)) * step, step};
}

bool fits_32_bits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The crossings of one edge whose top end is (x0, y0), clamped to 0..320,
// written into `side` for the edge's rows within rows from .. to - 1 (a
// part of the screen's): the columns that walk_edge tests. Where the 16.16
// columns of those rows all fit in 32 bits they are stepped 4 rows at a
// time; the last group may write up to 3 rows past the edge's last one.
void trace_edge(int32_t* side, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t from, int32_t to)
{
    int32_t first = y0 < from ? from : y0;
    int32_t last = y1 > to ? to : y1;
    if (first >= last)
        return;
    if ((x0 <= 0 && x1 <= 0) || (x0 >= SCREEN_WIDTH && x1 >= SCREEN_WIDTH)) {
        set_side_rows(side, first, last, x0 <= 0 ? 0 : SCREEN_WIDTH);
        return;
    }
    auto [x, step] = column_at(x0, y0, x1, y1, first);
    if (step > -MAX_LANE_STEP && step < MAX_LANE_STEP && fits_32_bits(x) && fits_32_bits(x + (last - 1 - first) * step)) {
        // Lanes hold rows y .. y + 3; past the edge's last row they may
        // wrap, which nothing reads.
        UnsignedLanes column = {static_cast<uint32_t>(x), static_cast<uint32_t>(x + step),
                                static_cast<uint32_t>(x + 2 * step), static_cast<uint32_t>(x + 3 * step)};
        uint32_t group_step = static_cast<uint32_t>(TRACE_LANES * step);
        UnsignedLanes advance = {group_step, group_step, group_step, group_step};
        const Lanes zero = lanes_of(0), width = lanes_of(SCREEN_WIDTH);
        for (int32_t y = first; y < last; y += TRACE_LANES, column += advance) {
            Lanes c = reinterpret_cast<Lanes>(column) >> STEP_BITS;
            c = c < zero ? zero : c;
            c = c > width ? width : c;
            store_lanes(side + y, c);
        }
        return;
    }
    for (int32_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> STEP_BITS;
        side[y] = xi < 0 ? 0 : (xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi));
    }
}

// Traces the side of the round that starts at the top entry and goes on
// in `direction` (+1 or count - 1) until it reaches the bottom row, or a
// row past the window from .. to - 1.
// On x86-64 in an AVX2 clone too, chosen at run time, whose vector minimum
// and maximum make the clamps one instruction each.
AVX2_CLONES void trace_side(int32_t* side, const ClipVertex* c, int count, int top, int direction,
                            int32_t bottom, int32_t from, int32_t to)
{
    for (int i = top; c[i].sy != bottom && c[i].sy < to;) {
        int j = i + direction;
        j = j >= count ? j - count : j;
        trace_edge(side, c[i].sx, c[i].sy, c[j].sx, c[j].sy, from, to);
        i = j;
    }
}

// +1 going down from row `from` to row `to`, -1 going up, 0 level.
int row_direction(int32_t from, int32_t to) { return (to > from) - (to < from); }

// The shape of a triangle or quadrilateral, without a loop to run out of.
// Three edges turn at most twice; four turn three times, and so are not
// monotone, only when none is level and each goes the other way from the
// one before. A triangle's last entry stands in for the fourth.
OutlineShape shape_of_three_or_four(const ClipVertex* c, int count)
{
    const ClipVertex& d = c[count - 1];
    OutlineShape s = {c[0].sx, c[0].sx, c[0].sy, c[0].sy, 0, true};
    for (int i = 1; i < 4; i++) {
        const ClipVertex& e = i < count ? c[i] : d;
        s.left = e.sx < s.left ? e.sx : s.left;
        s.right = e.sx > s.right ? e.sx : s.right;
        s.top_entry = e.sy < s.top ? i : s.top_entry;
        s.top = e.sy < s.top ? e.sy : s.top;
        s.bottom = e.sy > s.bottom ? e.sy : s.bottom;
    }
    if (count == 4) {
        int w0 = row_direction(c[0].sy, c[1].sy), w1 = row_direction(c[1].sy, c[2].sy);
        int w2 = row_direction(c[2].sy, c[3].sy), w3 = row_direction(c[3].sy, c[0].sy);
        s.monotone = !(w0 != 0 && w1 == -w0 && w2 == w0 && w3 == w1);
    }
    return s;
}

}  // namespace

// Round a closed outline the turns between going down and going up are
// even in number, so leaving out the one back at the start still tells 2
// from 4 or more.
OutlineShape outline_shape(const ClipVertex* c, int count)
{
    if (count == 3 || count == 4)
        return shape_of_three_or_four(c, count);
    OutlineShape s = {c[0].sx, c[0].sx, c[0].sy, c[0].sy, 0, true};
    int turns = 0, way = 0;
    for (int i = 0; i < count; i++) {
        int32_t x = c[i].sx, y = c[i].sy, next = c[i + 1 < count ? i + 1 : 0].sy;
        s.left = x < s.left ? x : s.left;
        s.right = x > s.right ? x : s.right;
        s.top_entry = y < s.top ? i : s.top_entry;
        s.top = y < s.top ? y : s.top;
        s.bottom = y > s.bottom ? y : s.bottom;
        int w = row_direction(y, next);
        turns += w != 0 && way != 0 && w != way;
        way = w == 0 ? way : w;
    }
    s.monotone = turns <= 2;
    return s;
}

// Every crossing of an edge lies between the columns of its two ends (the
// truncated step never overshoots), so an edge wholly left of the screen
// only sets its rows' left crossings to 0 and one wholly right of it only
// sets the right crossings to 320. Other crossings are clamped to 0..320
// and then lower the left and raise the right: the same as testing each
// against the raw column and clamping what is stored, since the left is
// never below 0 and the right never above 320. The column and step are
// 16.16 values kept in 64 bits, so edges whose ends lie far off the screen
// still cross every row at the right column; rows above the screen are
// stepped over in one multiplication, which gives the same column as
// adding the step row by row.
void walk_edge(int32_t* left, int32_t* right, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (y0 > y1) {
        int32_t t = x0; x0 = x1; x1 = t;
        t = y0; y0 = y1; y1 = t;
    }
    int32_t first = y0 < 0 ? 0 : y0;
    int32_t last = y1 > SCREEN_HEIGHT ? SCREEN_HEIGHT : y1;  // rows first .. last - 1
    if (first >= last)
        return;
    if (x0 <= 0 && x1 <= 0) {
        set_rows(left, first, last, 0);
        return;
    }
    if (x0 >= SCREEN_WIDTH && x1 >= SCREEN_WIDTH) {
        set_rows(right, first, last, SCREEN_WIDTH);
        return;
    }
    auto [x, step] = column_at(x0, y0, x1, y1, first);
    for (int32_t y = first; y < last; y++, x += step) {
        int64_t xi = x >> STEP_BITS;
        int32_t c = xi < 0 ? 0 : (xi > SCREEN_WIDTH ? SCREEN_WIDTH : static_cast<int32_t>(xi));
        left[y] = c < left[y] ? c : left[y];
        right[y] = c > right[y] ? c : right[y];
    }
}

void walk_outline(const ClipVertex* c, int count, int32_t* left, int32_t* right)
{
    for (int i = 0; i < count - 1; i++)
        walk_edge(left, right, c[i].sx, c[i].sy, c[i + 1].sx, c[i + 1].sy);
    int last = count > 0 ? count - 1 : 0;
    walk_edge(left, right, c[last].sx, c[last].sy, c[0].sx, c[0].sy);
}

void trace_sides(const ClipVertex* c, int count, const OutlineShape& shape, int32_t from, int32_t to)
{
    trace_side(forward_side, c, count, shape.top_entry, 1, shape.bottom, from, to);
    trace_side(backward_side, c, count, shape.top_entry, count - 1, shape.bottom, from, to);
}
