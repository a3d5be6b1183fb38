// Painting a frame nearest polygon first gives the plain frame's pixels and
// leaves the edge tables as its last fill does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "display/fill.h"
#include "display/paint.h"
#include "display/video.h"
#include "random_outlines.h"
#include "reference/frame.h"
#include "scene/tables.h"

namespace {

// Frames of many sizes, from none to 600 random outlines: the picture of
// the plain frame's clearing and filling far to near, whatever back_buffer
// held before, and the tables of the last fill (or the ones before, when
// nothing is filled).
TEST(Paint, AFrameGivesThePlainFramesPixelsAndItsLastTables)
{
    build_row_table();
    Outlines outlines;
    for (int n : {600, 0, 1, 2, 37, 250}) {
        std::memset(back_buffer, 0xA5, sizeof back_buffer);
        clear_scene();
        polygon_count = visible_count = n;
        for (int i = 0; i < polygon_count; i++) {
            polygon_table[i] = outlines.next();
            visible_list[i] = polygon_count - 1 - i;
        }
        reference::copy_scene();
        reference::draw_frame();
        paint_frame();
        EXPECT_EQ(std::memcmp(back_buffer, reference::back_buffer, sizeof back_buffer), 0) << n << " polygons";
        EXPECT_EQ(std::memcmp(edge_left, reference::edge_left, sizeof edge_left), 0) << n << " polygons";
        EXPECT_EQ(std::memcmp(edge_right, reference::edge_right, sizeof edge_right), 0) << n << " polygons";
    }
}

// A rectangle's outline, columns l .. r - 1 and rows t .. b - 1.
Polygon rectangle(int32_t l, int32_t t, int32_t r, int32_t b, int32_t shade)
{
    Polygon p{};
    p.clip_count = 4;
    p.shade = shade;
    const int32_t corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int k = 0; k < 4; k++) {
        p.clip[k].sx = corners[k][0];
        p.clip[k].sy = corners[k][1];
    }
    return p;
}

// A far rectangle of every height from 1 to 13 rows behind a nearer one
// that leaves only its top, or its bottom, 0 to 5 rows showing, narrow
// and over more than one chunk of columns: the hidden test looks at rows
// in groups, and what shows past the last whole group must still be
// painted.
TEST(Paint, ShowsWhatANearerPolygonLeavesOfOneBehind)
{
    build_row_table();
    for (int32_t width : {20, 300})
        for (int32_t height = 1; height <= 13; height++)
            for (int32_t showing = 0; showing <= 5; showing++)
                for (bool at_top : {false, true}) {
                    const int32_t l = 3, t = 50, r = l + width, b = t + height;
                    clear_scene();
                    polygon_count = visible_count = 2;
                    polygon_table[0] = rectangle(l, t, r, b, 7);
                    polygon_table[1] = at_top ? rectangle(0, t + showing, SCREEN_WIDTH, b + 9, 9)
                                              : rectangle(0, t - 9, SCREEN_WIDTH, b - showing, 9);
                    visible_list[0] = 0;
                    visible_list[1] = 1;
                    reference::copy_scene();
                    reference::draw_frame();
                    paint_frame();
                    ASSERT_EQ(std::memcmp(back_buffer, reference::back_buffer, sizeof back_buffer), 0)
                        << width << " wide, " << height << " high, " << showing << " rows showing at the "
                        << (at_top ? "top" : "bottom");
                }
}

}  // namespace
