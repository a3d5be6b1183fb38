// Painting a frame nearest polygon first: a pixel takes the shade of the
// first polygon to reach it and is never written again, which is the
// picture that painting far to near and overwriting gives. A bit per
// column and row says what is painted so far, so hidden spans, and whole
// polygons hidden behind nearer ones, cost little. Must leave back_buffer
// and the edge tables as reference::draw_frame (reference/frame.cpp) does.
#include "display/paint.h"

#include <cstring>

#include "display/fill.h"
#include "display/span.h"
#include "display/trace.h"
#include "scene/tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int WORD_BITS = 64;
constexpr int WORD_SHIFT = 6;
constexpr int ROW_WORDS = SCREEN_WIDTH / WORD_BITS;
constexpr uint64_t ALL_BITS = ~uint64_t{0};
constexpr uint8_t BACKGROUND = 0;
constexpr int PREFETCH_AHEAD = 4;
static_assert(SCREEN_WIDTH % WORD_BITS == 0);

// 128 columns of a row as bits, two words: the unit masks are made and
// tested in.
using Bits = uint64_t __attribute__((vector_size(16)));
constexpr int CHUNK_WORDS = sizeof(Bits) / sizeof(uint64_t);
constexpr int CHUNK_BITS = CHUNK_WORDS * WORD_BITS;
constexpr int CHUNK_SHIFT = 7;
constexpr int MAX_CHUNKS = 3;
static_assert(CHUNK_BITS == 1 << CHUNK_SHIFT);
static_assert(MAX_CHUNKS * CHUNK_BITS >= SCREEN_WIDTH + WORD_BITS);
// A row's words, and one more that stays empty, so that a chunk starting
// at the last word has a second one.
constexpr int PAINTED_WORDS = ROW_WORDS + 1;
// Rows looked at together by the hidden test.
constexpr int HIDDEN_ROWS = 4;

// painted[y][w] has a bit for each of columns 64 w .. 64 w + 63 of row y
// that a polygon has painted this frame. Written by the row painters.
uint64_t painted[SCREEN_HEIGHT][PAINTED_WORDS];

// The low k of 128 bits set, as two words, for k = 0 .. 128.
struct ColumnMasks {
    uint64_t words[CHUNK_BITS + 1][CHUNK_WORDS];
};

constexpr ColumnMasks make_column_masks()
{
    ColumnMasks t{};
    for (int k = 0; k <= CHUNK_BITS; k++) {
        t.words[k][0] = k >= WORD_BITS ? ALL_BITS : (uint64_t{1} << k) - 1;
        t.words[k][1] = k <= WORD_BITS ? 0 : k == CHUNK_BITS ? ALL_BITS : (uint64_t{1} << (k - WORD_BITS)) - 1;
    }
    return t;
}

// Fixed at compile time.
alignas(sizeof(uint64_t) * CHUNK_WORDS) constexpr ColumnMasks COLUMN_MASKS = make_column_masks();

Bits load_bits(const uint64_t* at)
{
    Bits v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void store_bits(uint64_t* at, Bits v) { std::memcpy(at, &v, sizeof v); }

// The columns before column k of a chunk, k = 0 .. 128: its low k bits. The index is taken
// unsigned, which saves widening its sign in the row loops.
Bits columns_before(int32_t k) { return load_bits(COLUMN_MASKS.words[static_cast<uint32_t>(k)]); }

// True when no bit is set; one byte compare and mask with SSE2.
bool none(Bits v)
{
#if defined(__SSE2__)
    __m128i zero = _mm_cmpeq_epi8(reinterpret_cast<__m128i>(v), _mm_setzero_si128());
    return _mm_movemask_epi8(zero) == 0xFFFF;
#else
    return (v[0] | v[1]) == 0;
#endif
}

// The columns l .. r - 1 that lie in the chunk whose first column is
// `base`.
Bits chunk_mask(int32_t base, int32_t l, int32_t r)
{
    int32_t lo = l - base, hi = r - base;
    lo = lo < 0 ? 0 : lo > CHUNK_BITS ? CHUNK_BITS : lo;
    hi = hi < 0 ? 0 : hi > CHUNK_BITS ? CHUNK_BITS : hi;
    return columns_before(hi) & ~columns_before(lo);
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

// Where a polygon's columns l .. r - 1 lie: `chunks` chunks (1 .. 3) from
// word `word` on, whose first column is `base`, and the box's columns in
// each.
struct Columns {
    int word, chunks;
    int32_t base;
    Bits box[MAX_CHUNKS];
};

// The Columns of l .. r - 1, 0 <= l < r <= 320. The mask of a box within
// one chunk, most, needs no clamping: it starts in the chunk's first word.
Columns columns_of(int32_t l, int32_t r)
{
    Columns c;
    c.word = l >> WORD_SHIFT;
    c.base = c.word * WORD_BITS;
    c.chunks = ((r - 1 - c.base) >> CHUNK_SHIFT) + 1;
    if (c.chunks == 1) {
        c.box[0] = columns_before(r - c.base) & ~columns_before(l - c.base);
        return c;
    }
    for (int k = 0; k < c.chunks; k++)
        c.box[k] = chunk_mask(c.base + k * CHUNK_BITS, l, r);
    return c;
}

// True when row y has a column of the box not painted.
bool row_open(int32_t y, const Columns& c)
{
    Bits open = {0, 0};
    for (int k = 0; k < c.chunks; k++)
        open |= ~load_bits(&painted[y][c.word + k * CHUNK_WORDS]) & c.box[k];
    return !none(open);
}

// True when one of rows y .. y + 3 has a column of a box within one
// chunk not painted.
bool rows_open(int32_t y, const Columns& c)
{
    const uint64_t* at = &painted[y][c.word];
    Bits all = load_bits(at) & load_bits(at + PAINTED_WORDS) & load_bits(at + 2 * PAINTED_WORDS) &
               load_bits(at + 3 * PAINTED_WORDS);
    return !none(~all & c.box[0]);
}

// The first of rows first .. last - 1 that may have a column of the box
// not yet painted, at most 3 rows above the first that has, or `last`
// when every one is painted in all of them (the polygon is hidden). A box
// within one chunk and at least 4 rows high, most, is looked at 4 rows at
// a time, the last 4 rows last, overlapping the group before them.
int32_t first_open_row(int32_t first, int32_t last, const Columns& c)
{
    int32_t y = first;
    if (c.chunks == 1 && last - first >= HIDDEN_ROWS) {
        for (; y + HIDDEN_ROWS <= last; y += HIDDEN_ROWS)
            if (rows_open(y, c))
                return y;
        return y < last && rows_open(last - HIDDEN_ROWS, c) ? y : last;
    }
    for (; y < last; y++)
        if (row_open(y, c))
            return y;
    return last;
}

// The end of the rows first .. last - 1 left after the rows at the bottom
// that have every column of the box painted, found 4 rows at a time
// first for a box within one chunk.
int32_t last_open_row(int32_t first, int32_t last, const Columns& c)
{
    if (c.chunks == 1)
        while (last - HIDDEN_ROWS >= first && !rows_open(last - HIDDEN_ROWS, c))
            last -= HIDDEN_ROWS;
    while (last > first && !row_open(last - 1, c))
        last--;
    return last;
}

// Paints rows top .. bottom - 1 of a polygon within one chunk: the columns
// of each row's span that no nearer polygon has painted get the shade, in
// one fill when none of them was painted, and all count as painted.
void paint_rows_narrow(int32_t top, int32_t bottom, const Columns& c, Block b)
{
    const int32_t base = c.base;
    uint64_t* words = &painted[top][c.word];
    uint8_t* row = back_buffer + row_offset[top];
    for (int32_t y = top; y < bottom; y++, words += PAINTED_WORDS, row += SCREEN_WIDTH) {
        auto [left, right] = row_span(y);
        if (left >= right)
            continue;
        Bits m = columns_before(right - base) & ~columns_before(left - base);
        Bits was = load_bits(words);
        store_bits(words, was | m);
        if (none(was & m)) {
            fill_span(row + left, right - left, b);
            continue;
        }
        Bits open = m & ~was;
        fill_runs(row + base, open[0], b);
        fill_runs(row + base + WORD_BITS, open[1], b);
    }
}

// The same for a polygon within one word of 64 columns, in plain 64-bit
// integers: a span of n columns from column k of the word is n set bits
// moved up k places.
void paint_rows_word(int32_t top, int32_t bottom, const Columns& c, Block b)
{
    const int32_t base = c.base;
    uint64_t* word = &painted[top][c.word];
    uint8_t* row = back_buffer + row_offset[top] + base;
    for (int32_t y = top; y < bottom; y++, word += PAINTED_WORDS, row += SCREEN_WIDTH) {
        auto [left, right] = row_span(y);
        if (left >= right)
            continue;
        int32_t k = left - base, n = right - left;
        uint64_t m = ALL_BITS >> (WORD_BITS - n) << k;
        uint64_t was = *word;
        *word = was | m;
        if (!(was & m)) {
            fill_span(row + k, n, b);
            continue;
        }
        fill_runs(row, m & ~was, b);
    }
}

// The same for a polygon over two or three chunks, a word of 64 columns
// at a time: only the words a row's span reaches are looked at.
void paint_rows_wide(int32_t top, int32_t bottom, Block b)
{
    for (int32_t y = top; y < bottom; y++) {
        auto [left, right] = row_span(y);
        if (left >= right)
            continue;
        int wl = left >> WORD_SHIFT, wr = (right - 1) >> WORD_SHIFT;
        uint64_t first_mask = ALL_BITS << (left & (WORD_BITS - 1));
        uint64_t last_mask = ALL_BITS >> (WORD_BITS - 1 - ((right - 1) & (WORD_BITS - 1)));
        uint64_t* words = painted[y];
        uint64_t open[PAINTED_WORDS];
        uint64_t seen = 0;
        for (int w = wl; w <= wr; w++) {
            uint64_t m = (w == wl ? first_mask : ALL_BITS) & (w == wr ? last_mask : ALL_BITS);
            uint64_t was = words[w];
            words[w] = was | m;
            seen |= was & m;
            open[w] = m & ~was;
        }
        uint8_t* row = back_buffer + row_offset[y];
        if (!seen) {
            fill_span(row + left, right - left, b);
            continue;
        }
        for (int w = wl; w <= wr; w++)
            fill_runs(row + w * WORD_BITS, open[w], b);
    }
}

// The bounds of an outline.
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
// outline is crossed at least twice, so the walk leaves forward_side no greater
// than backward_side, and taking the smaller as the left crossing changes nothing.
// A crossing lies between the columns of its edge's ends, clamped to the
// screen, so every span lies within the box's columns.
void paint_visible_part(const Polygon& polygon)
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
    Columns cols = columns_of(l, r);
    int32_t top = first_open_row(first, last, cols);
    if (top == last)
        return;
    int32_t bottom = last_open_row(top, last, cols);
    OutlineShape s = outline_shape(c, count);
    if (s.monotone) {
        trace_sides(c, count, s, top, bottom);
    } else {
        set_rows(forward_side, first, last, SCREEN_WIDTH);
        set_rows(backward_side, first, last, 0);
        walk_outline(c, count, forward_side, backward_side);
    }
    Block b = block_of(static_cast<uint8_t>(polygon.shade & SHADE_BYTE_MASK));
    if (r - cols.base <= WORD_BITS)
        paint_rows_word(top, bottom, cols, b);
    else if (cols.chunks == 1)
        paint_rows_narrow(top, bottom, cols, b);
    else
        paint_rows_wide(top, bottom, b);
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
        paint_visible_part(polygon_table[visible_list[i]]);
    }
    if (visible_count > 0)
        make_edge_tables(polygon_table[visible_list[visible_count - 1]]);
}
