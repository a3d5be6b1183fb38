// Depth order: far to near, the painter's order.
#include <cstdlib>

#include "pipeline/pipeline.h"

namespace {
constexpr int32_t DEPTH_LO_START = 65535;
constexpr int32_t DEPTH_HI_START = -65536;
}

int compare_depth(const void* a, const void* b)
{
    int32_t da = polygon_table[*static_cast<const int32_t*>(a)].depth;
    int32_t db = polygon_table[*static_cast<const int32_t*>(b)].depth;
    return da < db ? -1 : (da > db ? 1 : 0);
}

// The key is the midpoint of the nearest and farthest outline depth,
// rounded down; an empty outline gets -1.
void sort_by_depth()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        int32_t lo = DEPTH_LO_START, hi = DEPTH_HI_START;
        for (int k = 0; k < p.clip_count; k++) {
            if (p.clip[k].sz < lo)
                lo = p.clip[k].sz;
            if (p.clip[k].sz > hi)
                hi = p.clip[k].sz;
        }
        p.depth = (lo + hi) >> 1;
    }
    std::qsort(visible_list, visible_count, sizeof visible_list[0], compare_depth);
}
