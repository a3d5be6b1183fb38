/*
 * Fixed-size storage for one scene, used by the loader and the per-frame stages; clearing zeroes
 * entries and counts together, so no old data survives.
 */
#include "scene/tables.h"

#include <cstring>

Vertex vertex_table[MAX_VERTICES];
int32_t vertex_count;
Polygon polygon_table[MAX_POLYGONS];
int32_t polygon_count;
int32_t visible_list[MAX_POLYGONS];
int32_t visible_count;

void clear_scene()
{
    std::memset(vertex_table, 0, sizeof vertex_table);
    std::memset(polygon_table, 0, sizeof polygon_table);
    std::memset(visible_list, 0, sizeof visible_list);
    vertex_count = 0;
    polygon_count = 0;
    visible_count = 0;
}
