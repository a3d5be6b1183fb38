// Depth order: far to near, the painter's order.
#include <cstdint>

#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

namespace {

constexpr int DIGIT_BITS = 8;
constexpr int DIGITS = 1 << DIGIT_BITS;
constexpr uint32_t DIGIT_MASK = DIGITS - 1;
constexpr int KEY_BITS = 32;

// Sort keys and their list entries, and the buffers a radix pass moves
// them into; written by sort_by_depth only.
uint32_t keys[MAX_POLYGONS], spare_keys[MAX_POLYGONS];
int32_t entries[MAX_POLYGONS], spare_entries[MAX_POLYGONS];

// One stable counting pass on the digit at `shift`.
void radix_pass(int n, int shift, const uint32_t* from_keys, const int32_t* from, uint32_t* to_keys, int32_t* to)
{
    int start[DIGITS] = {};
    for (int i = 0; i < n; i++)
        start[(from_keys[i] >> shift) & DIGIT_MASK]++;
    int at = 0;
    for (int d = 0; d < DIGITS; d++) {
        int count = start[d];
        start[d] = at;
        at += count;
    }
    for (int i = 0; i < n; i++) {
        int slot = start[(from_keys[i] >> shift) & DIGIT_MASK]++;
        to_keys[slot] = from_keys[i];
        to[slot] = from[i];
    }
}

}  // namespace

int compare_depth(const void* a, const void* b)
{
    int32_t da = polygon_table[*static_cast<const int32_t*>(a)].depth;
    int32_t db = polygon_table[*static_cast<const int32_t*>(b)].depth;
    return da < db ? -1 : (da > db ? 1 : 0);
}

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

// The order is the one compare_depth gives, and stable: polygons of equal
// depth keep the increasing index order in which culling listed them, the
// order of the C library's merge sort that drew these frames before. It
// is a radix sort on the depth above the smallest one, a byte at a time,
// with only as many passes as the spread of the depths needs.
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
        keys[i] = static_cast<uint32_t>(d);
        entries[i] = visible_list[i];
    }
    for (int i = 0; i < n; i++)
        keys[i] -= static_cast<uint32_t>(least);
    uint32_t spread = static_cast<uint32_t>(most) - static_cast<uint32_t>(least);
    uint32_t *k = keys, *spare_k = spare_keys;
    int32_t *e = entries, *spare_e = spare_entries;
    for (int shift = 0; shift < KEY_BITS && (spread >> shift) != 0; shift += DIGIT_BITS) {
        radix_pass(n, shift, k, e, spare_k, spare_e);
        uint32_t* tk = k; k = spare_k; spare_k = tk;
        int32_t* te = e; e = spare_e; spare_e = te;
    }
    for (int i = 0; i < n; i++)
        visible_list[i] = e[i];
}

void sort_by_depth()
{
    for (int i = 0; i < polygon_count; i++)
        polygon_table[i].depth = outline_depth(polygon_table[i]);
    order_visible();
}
