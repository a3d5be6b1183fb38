// Back-face culling: a polygon is seen from the side where its first three
// outline points run counter-clockwise on the screen.
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

namespace {
constexpr int FACING_POINTS = 3;
}

bool faces_camera(const Polygon& p)
{
    if (p.clip_count < FACING_POINTS)
        return false;
    const ClipVertex* c = p.clip;
    // 32-bit cross product: each product keeps its low 32 bits.
    int32_t cross = wrap_sub(wrap_mul(wrap_sub(c[1].sx, c[0].sx), wrap_sub(c[2].sy, c[0].sy)),
                             wrap_mul(wrap_sub(c[2].sx, c[0].sx), wrap_sub(c[1].sy, c[0].sy)));
    return cross < 0;
}

void cull_backfaces()
{
    visible_count = 0;
    for (int i = 0; i < polygon_count; i++)
        if (faces_camera(polygon_table[i]))
            visible_list[visible_count++] = i;
}
