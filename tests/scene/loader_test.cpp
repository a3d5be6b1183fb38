// The V10 loader: the example file, the conversion rules, and every kind of
// file it refuses, whole or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

#include "scene/tables.h"
#include "scene/v10.h"
#include "test_support.h"

namespace {

// Feeds the V10 loader bytes built in memory, or files in a temporary folder, and compares the
// scene tables and the message with exact values. load is the common way in for bytes: it returns
// the loader's verdict and, on request, its message. The tables are shared and outlive a load, so
// tests that judge their content clear them first, and one keeps a loaded scene in place to show
// that a refusal leaves it alone.
bool load(const std::string& bytes, std::string* message = nullptr)
{
    // Starts empty, so a load that writes no message reads back as an empty string.
    char text[V10_MESSAGE_SIZE] = "";
    bool ok = v10_load_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text, sizeof text);
    if (message)
        *message = text;
    return ok;
}

TEST(Loader, ExampleFileOfThirtyTwoBytes)
{
    clear_scene();
    std::string bytes = test::v10_bytes({{0, 0, 0}, {100, 0, 0}, {0, 0, 100}}, {{{0, 1, 2}, 2}});
    // 16 words of two bytes: the vertex count, nine coordinates, the polygon count, then the
    // triangle's count, three indices and colour.
    ASSERT_EQ(bytes.size(), 32u);
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(vertex_count, 3);
    EXPECT_EQ(vertex_table[1].x, 100 * 65536);
    EXPECT_EQ(vertex_table[2].z, 100 * 65536);
    EXPECT_EQ(polygon_count, 1);
    EXPECT_EQ(polygon_table[0].count, 3);
    EXPECT_EQ(polygon_table[0].index[0], 0);
    EXPECT_EQ(polygon_table[0].index[1], 1);
    EXPECT_EQ(polygon_table[0].index[2], 2);
    EXPECT_EQ(polygon_table[0].color, 2);
}

TEST(Loader, ConversionRules)
{
    clear_scene();
    std::string bytes = test::v10_bytes({{-1, 32767, -32768}, {1, 2, 3}, {4, 5, 6}},
                                        {{{0, 1, 2}, 255, 0}, {{2, 1, 0}, 2, 1}});
    ASSERT_TRUE(load(bytes + "trailing bytes are never read"));
    EXPECT_EQ(vertex_table[0].x, -65536);
    // The ends of the int16 range still fit: 32767 * 65536 is 2147418112, and -32768 becomes
    // exactly the lowest int32.
    EXPECT_EQ(vertex_table[0].y, 32767 * 65536);
    EXPECT_EQ(vertex_table[0].z, static_cast<Fixed>(0x80000000u));
    EXPECT_EQ(polygon_table[0].color, 255);
    EXPECT_EQ(polygon_table[1].color, 2);  // the high byte is ignored
}

TEST(Loader, EmptySceneLoadsSilently)
{
    clear_scene();
    std::string message;
    EXPECT_TRUE(load(test::words({0, 0}), &message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(vertex_count, 0);
    EXPECT_EQ(polygon_count, 0);
}

TEST(Loader, CapacitiesAreReachable)
{
    std::vector<test::V10Vertex> vertices(MAX_VERTICES, {1, 2, 3});
    // The indices count down from the top vertex, 999 for i = 0 to 980 for i = 19, so the last
    // vertex and the last index slot are both used.
    std::vector<int16_t> twenty;
    for (int16_t i = 0; i < MAX_POLY_VERTS; i++)
        twenty.push_back(static_cast<int16_t>(MAX_VERTICES - 1 - i));
    std::vector<test::V10Polygon> polygons(MAX_POLYGONS, {twenty, 7});
    std::string bytes = test::v10_bytes(vertices, polygons);
    // 2 + 1000 * 6 + 2 + 1000 * 44 = 50004 bytes, where 44 is a count, 20 indices and a colour.
    // V10_MAX_BYTES has to follow any change of a capacity.
    EXPECT_EQ(bytes.size(), V10_MAX_BYTES);
    clear_scene();
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(vertex_count, MAX_VERTICES);
    EXPECT_EQ(polygon_count, MAX_POLYGONS);
    EXPECT_EQ(polygon_table[999].index[19], 980);
}

// One refused input. name labels a failed check, and message is the whole text expected, newlines
// included.
struct BadFile {
    const char* name;
    std::string bytes;
    std::string message;
};

TEST(Loader, RefusesBadFilesWithOneLineAndLoadsNothing)
{
    // A complete vertex ends the first 8 bytes, so words appended to it start with the polygon
    // count at byte 8 and polygon 0 at byte 10.
    const std::string one_vertex = test::words({1, 0, 0, 0});
    // A record's message gives the byte where the record starts, not where the data ends: the
    // words 2, 0, 0, 0, 5 run out at byte 10, but vertex 1 is reported at byte 8. With one vertex
    // only index 0 is valid, and a polygon may repeat it.
    const BadFile cases[] = {
        {"empty file", "", "\n\nBad V10 file: it ends before the vertex count (0 bytes).\n"},
        {"one byte", std::string(1, '\0'), "\n\nBad V10 file: it ends before the vertex count (1 byte).\n"},
        {"negative vertex count", test::words({-1}), "\n\nBad V10 file: it announces -1 vertices, but 0 to 1000 are allowed.\n"},
        {"too many vertices", test::words({1001}), "\n\nBad V10 file: it announces 1001 vertices, but 0 to 1000 are allowed.\n"},
        {"short vertex records", test::words({2, 0, 0, 0, 5}),
         "\n\nBad V10 file: it ends inside vertex 1 (byte 8), but it announces 2 vertices.\n"},
        {"no polygon count", one_vertex, "\n\nBad V10 file: it ends before the polygon count (byte 8).\n"},
        {"negative polygon count", one_vertex + test::words({-3}),
         "\n\nBad V10 file: it announces -3 polygons, but 0 to 1000 are allowed.\n"},
        {"too many polygons", one_vertex + test::words({1001}),
         "\n\nBad V10 file: it announces 1001 polygons, but 0 to 1000 are allowed.\n"},
        {"missing polygon", one_vertex + test::words({2, 3, 0, 0, 0, 1}),
         "\n\nBad V10 file: it ends at polygon 1 (byte 20), but it announces 2 polygons.\n"},
        {"short polygon record", one_vertex + test::words({1, 3, 0, 0}),
         "\n\nBad V10 file: it ends inside polygon 0 (byte 10), but it announces 1 polygon.\n"},
        {"colour missing", one_vertex + test::words({1, 3, 0, 0, 0}),
         "\n\nBad V10 file: it ends inside polygon 0 (byte 10), but it announces 1 polygon.\n"},
        {"two-vertex polygon", one_vertex + test::words({1, 2, 0, 0, 1}),
         "\n\nBad V10 file: polygon 0 (byte 10) has 2 vertices, but a polygon needs 3 to 20.\n"},
        {"21-vertex polygon", one_vertex + test::words({1, 21}),
         "\n\nBad V10 file: polygon 0 (byte 10) has 21 vertices, but a polygon needs 3 to 20.\n"},
        {"negative index", one_vertex + test::words({1, 3, 0, -1, 0, 1}),
         "\n\nBad V10 file: polygon 0 (byte 10) names vertex -1, but the file has 1 vertex.\n"},
        {"index past the vertices", one_vertex + test::words({2, 3, 0, 0, 0, 1, 3, 0, 1, 0, 1}),
         "\n\nBad V10 file: polygon 1 (byte 20) names vertex 1, but the file has 1 vertex.\n"},
    };
    for (const BadFile& c : cases) {
        // Clearing for each case pins a stray table write on the file that caused it.
        clear_scene();
        std::string message;
        EXPECT_FALSE(load(c.bytes, &message)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(vertex_count, 0) << c.name;
        EXPECT_EQ(polygon_count, 0) << c.name;
        EXPECT_EQ(vertex_table[0].x, 0) << c.name;
        // Counts of 0 could hide records already stored. In the last case polygon 0 is valid, so 3
        // would stand here if it had been written before the refusal.
        EXPECT_EQ(polygon_table[0].count, 0) << c.name;
    }
}

TEST(Loader, RefusedFileLeavesALoadedSceneAlone)
{
    clear_scene();
    ASSERT_TRUE(load(test::v10_bytes({{5, 6, 7}, {1, 1, 1}, {2, 2, 2}}, {{{0, 1, 2}, 3}})));
    // The bad index 5 comes near the end of this file, so a loader that stored while reading would
    // already have put 9 into vertex 0.
    EXPECT_FALSE(load(test::words({1, 9, 9, 9, 1, 3, 0, 0, 5, 1})));
    EXPECT_EQ(vertex_count, 3);
    EXPECT_EQ(vertex_table[0].x, 5 * 65536);
    EXPECT_EQ(polygon_table[0].color, 3);
}

TEST(Loader, FilesThatCannotBeOpened)
{
    std::string dir = test::make_temp_dir();
    char message[V10_MESSAGE_SIZE];
    EXPECT_EQ(v10_load_file((dir + "/missing.v10").c_str(), message, sizeof message), V10Result::cannot_open);
    // Linux lets a folder be opened for reading, yet it has to give the same result as a missing
    // file.
    EXPECT_EQ(v10_load_file(dir.c_str(), message, sizeof message), V10Result::cannot_open);
    EXPECT_EQ(v10_load_file("", message, sizeof message), V10Result::cannot_open);
    test::write_file(dir + "/short.v10", "x");
    EXPECT_EQ(v10_load_file((dir + "/short.v10").c_str(), message, sizeof message), V10Result::refused);
    // A file longer than any loadable model is read only as far as a model can reach.
    std::string big = test::words({0, 0}) + std::string(100000, 'z');
    // The two zero counts are a whole empty scene in four bytes, so the z's behind them do not
    // matter.
    test::write_file(dir + "/big.v10", big);
    EXPECT_EQ(v10_load_file((dir + "/big.v10").c_str(), message, sizeof message), V10Result::loaded);
}

}  // namespace
