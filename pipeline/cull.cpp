// Back-face culling: a polygon is seen from the side where its first three
// outline points run counter-clockwise on the screen. Must equal
// reference::cull_backfaces (reference/frame.cpp).
#include "pipeline/outline.h"
#include "pipeline/pipeline.h"

void cull_backfaces()
{
    visible_count = 0;
    for (int i = 0; i < polygon_count; i++)
        if (faces_camera(polygon_table[i]))
            visible_list[visible_count++] = i;
}
