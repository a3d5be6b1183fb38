// Depth order: far to near, the painter's order. order_visible must give
// the order of reference::order_visible (reference/frame.cpp).
#include <cstdint>
#include <cstring>

#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

namespace {

// A sort item holds the polygon index in its low INDEX_BITS and above it
// a key, the depth above the smallest one, so that one move carries both.
constexpr int INDEX_BITS = 10;
constexpr uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;
static_assert(MAX_POLYGONS <= 1 << INDEX_BITS, "a polygon index must fit below the key");
// Keys of up to this many bits fit a 32-bit item; wider ones take 64.
constexpr int NARROW_KEY_BITS = 32 - INDEX_BITS;
constexpr int KEY_BITS = 32;
constexpr int MAX_DIGIT_BITS = 8;
constexpr int MAX_DIGITS = 1 << MAX_DIGIT_BITS;
constexpr int MAX_PASSES = KEY_BITS / MAX_DIGIT_BITS;

// Depth keys of visible_list in list order, gathered once so the passes
// do not stride through polygon_table; written by order_visible.
int32_t depths[MAX_POLYGONS];
// Items of keys up to NARROW_KEY_BITS bits and the buffer a pass moves
// them into; written by sort_items.
uint32_t narrow_items[MAX_POLYGONS], spare_narrow[MAX_POLYGONS];
// The same for wider keys.
uint64_t wide_items[MAX_POLYGONS], spare_wide[MAX_POLYGONS];
// Per pass, the count of each digit, then the slot of the next item of
// each digit counting up from the front, and the slot below which the
// next item of each digit goes counting down from the back. Written by
// sort_items.
uint32_t counts[MAX_PASSES][2][MAX_DIGITS];

// The digit at `shift`; the top one has nothing above it to mask off.
template <bool TOP, class Item>
uint32_t digit_of(Item item, int shift, uint32_t mask)
{
    return TOP ? static_cast<uint32_t>(item >> shift) : static_cast<uint32_t>(item >> shift) & mask;
}

// One stable counting pass on the digit at `shift`. The front half of the
// items fills each digit's slots upward from `next`, the back half, taken
// backward, downward from `last`, so the halves meet where they join and
// their slot updates do not wait on each other. Two items at a time read
// their slots before writing them back, the second counting the first when
// the digits match, so a run of equal digits waits on memory once per pair.
template <bool TOP, class Item, class Put>
void scatter(int n, int shift, uint32_t mask, const Item* from, uint32_t* next, uint32_t* last, Put put)
{
    int front = 0, back = n - 1;
    for (; front + 1 < back - 1; front += 2, back -= 2) {
        Item a = from[front], b = from[front + 1], y = from[back], z = from[back - 1];
        uint32_t da = digit_of<TOP>(a, shift, mask), db = digit_of<TOP>(b, shift, mask);
        uint32_t dy = digit_of<TOP>(y, shift, mask), dz = digit_of<TOP>(z, shift, mask);
        uint32_t sa = next[da];
        uint32_t sb = next[db] + (db == da);
        uint32_t sy = last[dy] - 1;
        uint32_t sz = last[dz] - 1 - (dz == dy);
        next[da] = sa + 1;
        next[db] = sb + 1;
        last[dy] = sy;
        last[dz] = sz;
        put(sa, a);
        put(sb, b);
        put(sy, y);
        put(sz, z);
    }
    for (; front <= back; front++) {
        Item a = from[front];
        put(next[digit_of<TOP>(a, shift, mask)]++, a);
    }
}

// Sorts visible_list by `depths` above `least`, keys of at most
// PASSES * `digit_bits` bits, as LSD radix passes on digits of that width.
template <int PASSES, class Item>
void sort_items(int n, int digit_bits, uint32_t least, Item* items, Item* spare)
{
    int buckets = 1 << digit_bits;
    uint32_t mask = static_cast<uint32_t>(buckets) - 1;
    for (int p = 0; p < PASSES; p++)
        memset(counts[p][0], 0, sizeof counts[p][0][0] * static_cast<size_t>(buckets));
    for (int i = 0; i < n; i++)
        items[i] = static_cast<Item>(static_cast<uint32_t>(depths[i]) - least) << INDEX_BITS |
                   static_cast<uint32_t>(visible_list[i]);
    for (int i = 0; i < n; i++)
        for (int p = 0; p < PASSES; p++)
            counts[p][0][digit_of<false>(items[i], INDEX_BITS + p * digit_bits, mask)]++;
    for (int p = 0; p < PASSES; p++) {
        uint32_t* next = counts[p][0];
        uint32_t* last = counts[p][1];
        uint32_t at = 0;
        for (int d = 0; d < buckets; d++) {
            uint32_t count = next[d];
            next[d] = at;
            at += count;
            last[d] = at;
        }
    }
    for (int p = 0; p < PASSES; p++) {
        int shift = INDEX_BITS + p * digit_bits;
        if (p == PASSES - 1) {
            scatter<true>(n, shift, mask, items, counts[p][0], counts[p][1], [](uint32_t slot, Item item) {
                visible_list[slot] = static_cast<int32_t>(item & INDEX_MASK);
            });
        } else {
            scatter<false>(n, shift, mask, items, counts[p][0], counts[p][1],
                           [spare](uint32_t slot, Item item) { spare[slot] = item; });
            Item* t = items;
            items = spare;
            spare = t;
        }
    }
}

}  // namespace

// The key is the midpoint of the nearest and farthest outline depth,
// rounded down; an empty outline gets -1.
int32_t outline_depth(const Polygon& p)
{
    int32_t lo = DEPTH_LO_START, hi = DEPTH_HI_START;
    for (int k = 0; k < p.clip_count; k++) {
        int32_t sz = p.clip[k].sz;
        lo = sz < lo ? sz : lo;
        hi = sz > hi ? sz : hi;
    }
    return wrap_add(lo, hi) >> 1;
}

// The order is the one the plain frame's stable sort by compare_depth
// gives (reference/frame.cpp): polygons of equal depth keep the increasing
// index order in which culling listed them. Which of two polygons of the
// same depth is painted last decides pixels, so that order is fixed rather
// than left to a sort free to swap them: every build draws the same frame.
// It is a radix sort on the depth above the smallest one, with only as
// many passes of at most a byte as the spread of the depths needs.
void order_visible()
{
    int n = visible_count;
    if (n < 2)
        return;
    int32_t least = polygon_table[visible_list[0]].depth, most = least;
    for (int i = 0; i < n; i++) {
        int32_t d = polygon_table[visible_list[i]].depth;
        least = d < least ? d : least;
        most = d > most ? d : most;
        depths[i] = d;
    }
    uint32_t spread = static_cast<uint32_t>(most) - static_cast<uint32_t>(least);
    if (spread == 0)
        return;
    int key_bits = 32 - __builtin_clz(spread);
    int passes = (key_bits + MAX_DIGIT_BITS - 1) / MAX_DIGIT_BITS;
    int digit_bits = (key_bits + passes - 1) / passes;
    uint32_t base = static_cast<uint32_t>(least);
    if (key_bits > NARROW_KEY_BITS) {
        if (passes == 3)
            sort_items<3>(n, digit_bits, base, wide_items, spare_wide);
        else
            sort_items<4>(n, digit_bits, base, wide_items, spare_wide);
    } else if (passes == 1) {
        sort_items<1>(n, digit_bits, base, narrow_items, spare_narrow);
    } else if (passes == 2) {
        sort_items<2>(n, digit_bits, base, narrow_items, spare_narrow);
    } else {
        sort_items<3>(n, digit_bits, base, narrow_items, spare_narrow);
    }
}

void sort_by_depth()
{
    for (int i = 0; i < polygon_count; i++)
        polygon_table[i].depth = outline_depth(polygon_table[i]);
    order_visible();
}
