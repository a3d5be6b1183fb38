// The polygon fill: half-open spans, clamps, the closing edge, wide edges,
// and the plain fill's pixels and edge tables for random outlines.
#include <gtest/gtest.h>

#include <cstring>

#include "display/fill.h"
#include "display/video.h"
#include "random_outlines.h"
#include "reference/frame.h"

namespace {

class Fill : public ::testing::Test {
protected:
    void SetUp() override
    {
        build_row_table();
        std::memset(back_buffer, 0, sizeof back_buffer);
    }
    void fill(std::vector<std::array<int32_t, 2>> points, int32_t shade = 7)
    {
        Polygon p{};
        p.clip_count = static_cast<int32_t>(points.size());
        for (size_t k = 0; k < points.size(); k++) {
            p.clip[k].sx = points[k][0];
            p.clip[k].sy = points[k][1];
        }
        p.shade = shade;
        fill_polygon(p);
    }
    // Columns written in row y, as [first, end) of the one run, or {0, 0}.
    std::array<int, 2> row_span(int y, uint8_t value = 7)
    {
        int first = -1, end = -1;
        for (int x = 0; x < SCREEN_WIDTH; x++)
            if (back_buffer[y * SCREEN_WIDTH + x] == value) {
                if (first < 0)
                    first = x;
                EXPECT_TRUE(end < 0) << "row " << y << " has two runs";
                if (x + 1 == SCREEN_WIDTH || back_buffer[y * SCREEN_WIDTH + x + 1] != value)
                    end = x + 1;
            }
        return first < 0 ? std::array<int, 2>{0, 0} : std::array<int, 2>{first, end};
    }
    size_t count(uint8_t value)
    {
        size_t n = 0;
        for (uint8_t b : back_buffer)
            n += b == value;
        return n;
    }
};

TEST_F(Fill, SquareIsHalfOpenInBothDirections)
{
    fill({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    EXPECT_EQ(count(7), 100u);
    for (int y = 10; y < 20; y++)
        EXPECT_EQ(row_span(y), (std::array<int, 2>{10, 20}));
    EXPECT_EQ(row_span(20), (std::array<int, 2>{0, 0}));
}

TEST_F(Fill, TriangleRows)
{
    fill({{0, 0}, {9, 5}, {0, 10}});
    const int widths[] = {0, 1, 3, 5, 7, 9, 7, 5, 3, 1, 0};
    for (int y = 0; y <= 10; y++) {
        auto span = row_span(y);
        EXPECT_EQ(span[1] - span[0], widths[y]) << "row " << y;
        if (widths[y]) {
            EXPECT_EQ(span[0], 0);
        }
    }
}

TEST_F(Fill, OutlineAroundTheScreenFillsEveryPixel)
{
    fill({{-5000, -5000}, {-5000, 9000}, {9000, 9000}, {9000, -5000}});
    EXPECT_EQ(count(7), 64000u);
}

TEST_F(Fill, SharedEdgeNeitherOverlapsNorLeavesAGap)
{
    // Two triangles split along a slanted diagonal, the shared edge given in opposite directions.
    fill({{3, 2}, {300, 190}, {3, 190}}, 1);
    fill({{300, 190}, {3, 2}, {300, 2}}, 2);
    for (int y = 2; y < 190; y++) {
        auto left = row_span(y, 1), right = row_span(y, 2);
        if (left[1] > left[0] && right[1] > right[0]) {
            EXPECT_EQ(left[1], right[0]) << "row " << y;
        }
        EXPECT_EQ((left[1] - left[0]) + (right[1] - right[0]), 297) << "row " << y;
    }
    EXPECT_EQ(count(1) + count(2), 297u * 188u);
}

TEST_F(Fill, DegenerateOutlinesWriteNothing)
{
    fill({});
    fill({{50, 50}});
    fill({{10, 10}, {50, 90}});                 // one edge walked twice
    fill({{10, 30}, {60, 30}, {200, 30}});      // all on one row
    fill({{-900, 10}, {-100, 10}, {-100, 90}, {-900, 90}});  // wholly left of the screen
    fill({{500, 10}, {900, 10}, {900, 90}});    // wholly right
    fill({{10, -90}, {90, -90}, {90, -1}});     // wholly above
    EXPECT_EQ(count(0), 64000u);
}

TEST_F(Fill, WidthOneAndTheLowByteOfTheShade)
{
    fill({{40, 10}, {41, 10}, {41, 12}, {40, 12}}, 272);
    EXPECT_EQ(count(16), 2u);
    EXPECT_EQ(back_buffer[10 * 320 + 40], 16);
    EXPECT_EQ(back_buffer[11 * 320 + 40], 16);
}

TEST_F(Fill, EdgeTooWideForSixteenBitsStillCrossesEachRowRight)
{
    // 60000 columns over 200 rows: 300 columns a row; (60000 << 16) does not fit in 32 bits.
    fill({{0, 0}, {60000, 200}, {0, 200}});
    EXPECT_EQ(row_span(0), (std::array<int, 2>{0, 0}));
    EXPECT_EQ(row_span(1), (std::array<int, 2>{0, 300}));
    for (int y = 2; y < 200; y++)
        EXPECT_EQ(row_span(y), (std::array<int, 2>{0, 320})) << "row " << y;
}

TEST_F(Fill, TallEdgesFarOffScreenReachTheirVisibleRows)
{
    // An edge from row -30000 to row 30200 passes column 100 + 0.5 * row.
    fill({{-14900, -30000}, {15200, 30200}, {-14900, 30200}});
    EXPECT_EQ(row_span(0), (std::array<int, 2>{0, 100}));
    EXPECT_EQ(row_span(100), (std::array<int, 2>{0, 150}));
    EXPECT_EQ(row_span(199), (std::array<int, 2>{0, 199}));
}

// Random outlines of every kind, each filled over what the ones before
// left: the plain fill's pixels and edge tables.
TEST_F(Fill, MatchesThePlainFillOnRandomOutlines)
{
    Outlines outlines;
    for (int i = 0; i < 4000; i++) {
        Polygon p = outlines.next();
        std::memcpy(reference::back_buffer, back_buffer, sizeof back_buffer);
        reference::fill_polygon(p);
        // Every fourth polygon has its tables made first without its pixels,
        // as the end of a frame does.
        if (i % 4 == 0) {
            static uint8_t before[SCREEN_BYTES];
            std::memcpy(before, back_buffer, sizeof before);
            make_edge_tables(p);
            ASSERT_EQ(std::memcmp(back_buffer, before, sizeof before), 0) << "polygon " << i;
            ASSERT_EQ(std::memcmp(edge_left, reference::edge_left, sizeof edge_left), 0) << "polygon " << i;
            ASSERT_EQ(std::memcmp(edge_right, reference::edge_right, sizeof edge_right), 0) << "polygon " << i;
        }
        fill_polygon(p);
        ASSERT_EQ(std::memcmp(back_buffer, reference::back_buffer, sizeof back_buffer), 0) << "polygon " << i;
        ASSERT_EQ(std::memcmp(edge_left, reference::edge_left, sizeof edge_left), 0) << "polygon " << i;
        ASSERT_EQ(std::memcmp(edge_right, reference::edge_right, sizeof edge_right), 0) << "polygon " << i;
    }
}

}  // namespace
