// Painting a frame nearest polygon first: a pixel takes the shade of the
// first polygon to reach it and is never written again, which is the
// picture that painting far to near and overwriting gives. A bit per
// column and row says what is painted so far, so hidden spans, and whole
// polygons hidden behind nearer ones, cost little.
#include "display/paint.h"

#include <cstring>

#include "display/fill.h"
#include "display/span.h"
#include "display/trace.h"
#include "scene/tables.h"

namespace {

constexpr int SHADE_BYTE_MASK = 0xFF;
constexpr int WORD_BITS = 64;
constexpr int WORD_SHIFT = 6;
constexpr int ROW_WORDS = SCREEN_WIDTH / WORD_BITS;
constexpr uint64_t ALL_BITS = ~uint64_t{0};
constexpr uint8_t BACKGROUND = 0;
constexpr int PREFETCH_AHEAD = 4;
static_assert(SCREEN_WIDTH % WORD_BITS == 0);

// painted[w][y] has a bit for each of columns 64 w .. 64 w + 63 of row y
// that a polygon has painted this frame; kept by word column, so that the
// hidden test reads the words of neighbouring rows side by side. Written
// by paint_span.
uint64_t painted[ROW_WORDS][SCREEN_HEIGHT];

// 2 rows of one word column, the unit the hidden test reads.
using RowPair = uint64_t __attribute__((vector_size(16)));
constexpr int PAIR_ROWS = sizeof(RowPair) / sizeof(uint64_t);

// The columns l .. r - 1 of a row (0 <= l < r <= 320) as words w0 .. w1
// of bits: the bits of w0 from l on (head), those of w1 up to r - 1
// (tail), every bit of the words between.
struct SpanWords {
    int w0, w1;
    uint64_t head, tail;
};

inline SpanWords span_words(int32_t l, int32_t r)
{
    int32_t end = r - 1;
    return {l >> WORD_SHIFT, end >> WORD_SHIFT, ALL_BITS << (l & (WORD_BITS - 1)),
            ALL_BITS >> (WORD_BITS - 1 - (end & (WORD_BITS - 1)))};
}

// The bits of the span in word w of a row.
inline uint64_t word_bits(const SpanWords& s, int w)
{
    return (w == s.w0 ? s.head : ALL_BITS) & (w == s.w1 ? s.tail : ALL_BITS);
}

// Writes the runs of set bits of a word's bits to the row's 64 columns at
// `at`.
inline void fill_runs(uint8_t* at, uint64_t open, Block b)
{
    while (open) {
        int s = __builtin_ctzll(open);
        uint64_t rest = ~(open >> s);
        int n = rest ? __builtin_ctzll(rest) : WORD_BITS - s;
        fill_span(at + s, n, b);
        if (s + n >= WORD_BITS)
            return;
        open &= ALL_BITS << (s + n);
    }
}

// The words of one row of painted, a column of rows apart.
struct Row {
    uint64_t* first;
    uint64_t& operator[](int w) const { return first[w * SCREEN_HEIGHT]; }
};

// Paints the open bits of one word of a row: all of them in one fill when
// none was painted before (the bits are one run).
inline void paint_word(uint8_t* at, uint64_t& word, uint64_t bits, Block b)
{
    uint64_t was = word;
    word = was | bits;
    if ((was & bits) == 0)
        fill_span(at + __builtin_ctzll(bits), WORD_BITS - __builtin_clzll(bits) - __builtin_ctzll(bits), b);
    else
        fill_runs(at, bits & ~was, b);
}

// The columns l .. r - 1 of row y that no nearer polygon has painted get
// the shade, and all of them count as painted: the whole span in one fill
// when none was painted, else its open runs word by word. A span within
// two words, most of them, takes one path whether it lies in one word or
// two (the second word's bits then empty), so nothing is branched on that.
inline void paint_span(int32_t y, int32_t l, int32_t r, Block b)
{
    SpanWords s = span_words(l, r);
    uint8_t* at = back_buffer + row_offset[y];
    Row row{&painted[0][y]};
    if (s.w1 > s.w0 + 1) {
        uint64_t seen = (row[s.w0] & s.head) | (row[s.w1] & s.tail);
        for (int w = s.w0 + 1; w < s.w1; w++)
            seen |= row[w];
        if (seen == 0) {
            row[s.w0] |= s.head;
            for (int w = s.w0 + 1; w < s.w1; w++)
                row[w] = ALL_BITS;
            row[s.w1] |= s.tail;
            fill_span(at + l, r - l, b);
            return;
        }
        paint_word(at + s.w0 * WORD_BITS, row[s.w0], s.head, b);
        for (int w = s.w0 + 1; w < s.w1; w++)
            paint_word(at + w * WORD_BITS, row[w], ALL_BITS, b);
        paint_word(at + s.w1 * WORD_BITS, row[s.w1], s.tail, b);
        return;
    }
    bool one = s.w0 == s.w1;
    uint64_t m0 = one ? s.head & s.tail : s.head;
    uint64_t m1 = one ? 0 : s.tail;
    uint64_t was0 = row[s.w0], was1 = row[s.w1];
    // The second word first: when it is the first word too, the first
    // word's update is the one that stays.
    row[s.w1] = was1 | m1;
    row[s.w0] = was0 | m0;
    if (((was0 & m0) | (was1 & m1)) == 0) {
        fill_span(at + l, r - l, b);
        return;
    }
    fill_runs(at + s.w0 * WORD_BITS, m0 & ~was0, b);
    fill_runs(at + s.w1 * WORD_BITS, m1 & ~was1, b);
}

RowPair load_pair(const uint64_t* at)
{
    RowPair v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// True when rows first .. last - 1 of word column w are painted in every
// bit of `bits`, read 2 rows at a time; a last pair that would run past
// `last` is read from last - 2 instead, and a single row alone.
bool column_painted(int w, uint64_t bits, int32_t first, int32_t last)
{
    const uint64_t* column = painted[w];
    if (last - first < PAIR_ROWS)
        return (~column[first] & bits) == 0;
    const RowPair m = {bits, bits};
    RowPair open = ~load_pair(column + last - PAIR_ROWS) & m;
    for (int32_t y = first; y < last - PAIR_ROWS; y += PAIR_ROWS)
        open |= ~load_pair(column + y) & m;
    return (open[0] | open[1]) == 0;
}

// The first of rows first .. last - 1 (first < last) that may have a
// column l .. r - 1 not yet painted, or `last` when every one of them is
// painted in all those columns (the polygon is hidden). The row returned
// is at most a few rows above the first open one: columns within two
// words, most polygons, are looked at in one loop over pairs of rows, the
// second word's bits empty when there is one word; wider ones a few rows
// at a time across all their words. Either way a polygon in sight is
// found so after a look at its first rows.
int32_t first_open_row(int32_t first, int32_t last, int32_t l, int32_t r)
{
    SpanWords s = span_words(l, r);
    if (s.w1 > s.w0 + 1) {
        constexpr int32_t GROUP_ROWS = 8;
        for (int32_t y = first; y < last; y += GROUP_ROWS) {
            int32_t end = last - y > GROUP_ROWS ? y + GROUP_ROWS : last;
            for (int w = s.w0; w <= s.w1; w++)
                if (!column_painted(w, word_bits(s, w), y, end))
                    return y;
        }
        return last;
    }
    bool one = s.w0 == s.w1;
    uint64_t m0 = one ? s.head & s.tail : s.head;
    uint64_t m1 = one ? 0 : s.tail;
    const uint64_t *c0 = painted[s.w0], *c1 = painted[s.w1];
    if (last - first < PAIR_ROWS)
        return ((~c0[first] & m0) | (~c1[first] & m1)) == 0 ? last : first;
    const RowPair p0 = {m0, m0}, p1 = {m1, m1};
    for (int32_t y = first; y < last - PAIR_ROWS; y += PAIR_ROWS) {
        RowPair open = (~load_pair(c0 + y) & p0) | (~load_pair(c1 + y) & p1);
        if ((open[0] | open[1]) != 0)
            return y;
    }
    RowPair open = (~load_pair(c0 + last - PAIR_ROWS) & p0) | (~load_pair(c1 + last - PAIR_ROWS) & p1);
    return (open[0] | open[1]) == 0 ? last : last - PAIR_ROWS;
}

// True when row y has a column l .. r - 1 (as s) that is not painted.
inline bool row_open(int32_t y, const SpanWords& s)
{
    uint64_t open = 0;
    for (int w = s.w0; w <= s.w1; w++)
        open |= ~painted[w][y] & word_bits(s, w);
    return open != 0;
}

// Narrows rows first .. last - 1 of a polygon in sight to those from its
// first to its last row with a column l .. r - 1 not painted: the rows
// above and below those have every span of the polygon hidden. `first`
// comes from first_open_row, so the look down from it is short.
void trim_rows(int32_t& first, int32_t& last, int32_t l, int32_t r)
{
    SpanWords s = span_words(l, r);
    while (first < last && !row_open(first, s))
        first++;
    while (last > first && !row_open(last - 1, s))
        last--;
}

// The bounds of an outline and its first top entry.
struct OutlineBox {
    int32_t left, right, top, bottom;
};

// Outlines of up to four entries, most of them, are looked at in four
// steps, the missing ones standing in for by entry 0, so that the count
// is not branched on.
OutlineBox outline_box(const ClipVertex* c, int count)
{
    constexpr int SHORT_OUTLINE = 4;
    OutlineBox b = {c[0].sx, c[0].sx, c[0].sy, c[0].sy};
    auto take = [&b](const ClipVertex& e) {
        b.left = e.sx < b.left ? e.sx : b.left;
        b.right = e.sx > b.right ? e.sx : b.right;
        b.top = e.sy < b.top ? e.sy : b.top;
        b.bottom = e.sy > b.bottom ? e.sy : b.bottom;
    };
    if (count <= SHORT_OUTLINE) {
        take(c[count > 1 ? 1 : 0]);
        take(c[count > 2 ? 2 : 0]);
        take(c[count > 3 ? 3 : 0]);
        return b;
    }
    for (int i = 1; i < count; i++)
        take(c[i]);
    return b;
}

// The pixels of fill_polygon that no nearer polygon has painted. Its
// spans are the ones fill_polygon's edge tables give: a monotone outline's
// from its two sides, any other's from walking its edges into the sides
// reset to 320 and 0. Every row from the top to the bottom of a closed
// outline is crossed at least twice, so the walk leaves side_a no greater
// than side_b, and taking the smaller as the left crossing changes nothing.
void paint_behind(const Polygon& polygon)
{
    const ClipVertex* c = polygon.clip;
    int count = polygon.clip_count;
    if (count <= 0)
        return;
    OutlineBox box = outline_box(c, count);
    int32_t first = box.top < 0 ? 0 : box.top;
    int32_t last = box.bottom > SCREEN_HEIGHT ? SCREEN_HEIGHT : box.bottom;
    int32_t l = box.left < 0 ? 0 : box.left;
    int32_t r = box.right > SCREEN_WIDTH ? SCREEN_WIDTH : box.right;
    if (first >= last || l >= r)
        return;
    int32_t top = first_open_row(first, last, l, r), bottom = last;
    if (top == last)
        return;
    trim_rows(top, bottom, l, r);
    OutlineShape s = outline_shape(c, count);
    if (s.monotone) {
        trace_sides(c, count, s, top, bottom);
    } else {
        for (int32_t y = first; y < last; y++) {
            side_a[y] = SCREEN_WIDTH;
            side_b[y] = 0;
        }
        walk_outline(c, count, side_a, side_b);
    }
    Block b = block_of(static_cast<uint8_t>(polygon.shade & SHADE_BYTE_MASK));
    for (int32_t y = top; y < bottom; y++) {
        int32_t a = side_a[y], e = side_b[y];
        int32_t left = a < e ? a : e, right = a < e ? e : a;
        if (left < right)
            paint_span(y, left, right, b);
    }
}

}  // namespace

void paint_frame()
{
    // What no polygon covers keeps the cleared value: one block fill of
    // the frame costs less than filling the gaps the bits leave.
    std::memset(back_buffer, BACKGROUND, sizeof back_buffer);
    std::memset(painted, 0, sizeof painted);
    for (int i = visible_count - 1; i >= 0; i--) {
        // The records lie far apart in polygon_table, in no order: the
        // outline of a polygon a few places on is asked for early.
        if (i >= PREFETCH_AHEAD) {
            const Polygon& ahead = polygon_table[visible_list[i - PREFETCH_AHEAD]];
            __builtin_prefetch(&ahead.clip_count);
            __builtin_prefetch(&ahead.clip[2]);
        }
        paint_behind(polygon_table[visible_list[i]]);
    }
    if (visible_count > 0)
        keep_edge_tables(polygon_table[visible_list[visible_count - 1]]);
}
