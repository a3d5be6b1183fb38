// Extreme but valid V10 files (tests/data/extreme, made by make_fixtures
// there): each shows what it was made to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "extreme_fixture.h"

namespace {

constexpr int HALF_TURN = ANGLE_STEPS / 2;

bool is_visible(int polygon)
{
    return std::find(visible_list, visible_list + visible_count, polygon) != visible_list + visible_count;
}

TEST_F(Extreme, CornersHoldBothEndsOfEveryAxis)
{
    ASSERT_NO_FATAL_FAILURE(load("corners.v10"));
    for (Fixed Vertex::*axis : {&Vertex::x, &Vertex::y, &Vertex::z}) {
        auto [low, high] = std::minmax_element(vertex_table, vertex_table + vertex_count,
                                               [axis](const Vertex& a, const Vertex& b) { return a.*axis < b.*axis; });
        EXPECT_EQ((*low).*axis, int_to_fixed(-32768));
        EXPECT_EQ((*high).*axis, int_to_fixed(32767));
    }
}

// From the start camera, polygons 0 and 1 are a zigzag of 20 vertices
// alternating across the near plane, in both windings; 2 and 3 a convex
// 20-gon with one vertex behind it.
TEST_F(Extreme, TwentyVertexOutlinesClipIntoThirtyAndTwentyOnePoints)
{
    ASSERT_NO_FATAL_FAILURE(load("near_plane.v10"));
    ASSERT_NO_FATAL_FAILURE(frame("start camera"));
    EXPECT_EQ(polygon_table[0].clip_count, MAX_CLIP_VERTS);
    EXPECT_EQ(polygon_table[1].clip_count, MAX_CLIP_VERTS);
    EXPECT_EQ(polygon_table[2].clip_count, MAX_POLY_VERTS + 1);
    EXPECT_EQ(polygon_table[3].clip_count, MAX_POLY_VERTS + 1);
    EXPECT_NE(is_visible(0), is_visible(1));  // one winding faces the camera
    EXPECT_NE(is_visible(2), is_visible(3));
    EXPECT_GT(test::lit_pixels(std::string(back_buffer, back_buffer + SCREEN_BYTES)), 0u);
}

TEST_F(Extreme, TheLargestModelLoadsWholeAndItsTrailingBytesAreNotRead)
{
    EXPECT_GT(test::read_file(EXTREME_DIR + "largest.v10").size(), V10_MAX_BYTES);
    ASSERT_NO_FATAL_FAILURE(load("largest.v10"));
    EXPECT_EQ(vertex_count, MAX_VERTICES);
    ASSERT_EQ(polygon_count, MAX_POLYGONS);
    for (int i = 0; i < polygon_count; i++)
        EXPECT_EQ(polygon_table[i].count, MAX_POLY_VERTS) << "polygon " << i;
}

TEST_F(Extreme, EveryPolygonSharesVertexZero)
{
    ASSERT_NO_FATAL_FAILURE(load("shared_vertex.v10"));
    ASSERT_EQ(polygon_count, MAX_POLYGONS);
    for (int i = 0; i < polygon_count; i++) {
        const Polygon& p = polygon_table[i];
        EXPECT_NE(std::find(p.index, p.index + p.count, 0), p.index + p.count) << "polygon " << i;
    }
}

// The grid spans model x -600..600 and z -300..420 at depth 1024, which
// projects to columns 10..309 and rows 15..194 exactly.
TEST_F(Extreme, ThousandPolygonsAllVisibleAtOnceCoverTheirRectangle)
{
    ASSERT_NO_FATAL_FAILURE(load("thousand_visible.v10"));
    ASSERT_NO_FATAL_FAILURE(frame("start camera"));
    EXPECT_EQ(visible_count, MAX_POLYGONS);
    size_t wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            bool inside = x >= 10 && x < 310 && y >= 15 && y < 195;
            wrong += inside != (back_buffer[y * SCREEN_WIDTH + x] != 0);
        }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(Extreme, NothingBehindTheCameraIsDrawnUntilItTurnsAround)
{
    ASSERT_NO_FATAL_FAILURE(load("all_behind.v10"));
    ASSERT_NO_FATAL_FAILURE(frame("start camera"));
    for (int i = 0; i < polygon_count; i++)
        EXPECT_EQ(polygon_table[i].clip_count, 0) << "polygon " << i;
    EXPECT_EQ(visible_count, 0);
    EXPECT_EQ(test::lit_pixels(std::string(back_buffer, back_buffer + SCREEN_BYTES)), 0u);

    const Motion half_turn[] = {{HALF_TURN / 8, MOUSE_RATE_LIMIT, 0}};  // 8 steps a pass
    ASSERT_NO_FATAL_FAILURE(fly(half_turn, 1));
    EXPECT_EQ(camera.yaw, HALF_TURN);
    EXPECT_GT(visible_count, 0);
    EXPECT_GT(test::lit_pixels(std::string(back_buffer, back_buffer + SCREEN_BYTES)), 0u);
}

}  // namespace
