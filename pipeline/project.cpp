// Perspective projection of every outline point to screen column and row.
#include "pipeline/pipeline.h"

namespace {

// Centre plus the offset q * 256 >> 16; the product keeps its low 32 bits,
// so points far off to the side wrap around.
int32_t screen_offset(Fixed q) { return fixed_mul(q, FOCAL_LENGTH) >> FRACTION_BITS; }

}  // namespace

void project_polygons()
{
    for (int i = 0; i < polygon_count; i++) {
        Polygon& p = polygon_table[i];
        for (int k = 0; k < p.clip_count; k++) {
            ClipVertex& c = p.clip[k];
            c.sx = SCREEN_CENTER_X + screen_offset(fixed_div(c.x, c.z));
            c.sy = SCREEN_CENTER_Y + screen_offset(fixed_div(c.y, c.z));
            c.sz = c.z >> FRACTION_BITS;
        }
    }
}
