// The 6x6 font and the two text routines, at the screen's edges too.
#include <gtest/gtest.h>

#include <cstring>

#include "display/font.h"
#include "display/video.h"
#include "platform/pc.h"

namespace {

constexpr uint8_t FG = 9, BG = 4, UNTOUCHED = 0xEE;

class Text : public ::testing::Test {
protected:
    void SetUp() override { std::memset(pc_display_ram, UNTOUCHED, sizeof pc_display_ram); }
    static uint8_t at(int x, int y) { return pc_display_ram[y * 320 + x]; }
    static size_t count(uint8_t value)
    {
        size_t n = 0;
        for (uint8_t b : pc_display_ram)
            n += b == value;
        return n;
    }
};

TEST_F(Text, FontHasTheFiftyEightGlyphsAndNoOthers)
{
    const char* with = " !#$%&()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ^`|";
    int n = 0;
    for (int c = 0; c < 256; c++) {
        bool expected = c != 0 && std::strchr(with, c) != nullptr;
        EXPECT_EQ(font_glyphs[c] != nullptr, expected) << "code " << c;
        n += font_glyphs[c] != nullptr;
        for (int i = 0; font_glyphs[c] && i < GLYPH_SIZE; i++)
            EXPECT_EQ(font_glyphs[c]->pixels[i] | font_glyphs[c]->pixels[i * GLYPH_SIZE], 0) << "row 0 and column 0 stay empty";
    }
    EXPECT_EQ(n, 58);
    // The three odd ones: ^ is two upright strokes, ` slants down-left, | is a diagonal.
    const Glyph& caret = *font_glyphs['^'];
    EXPECT_EQ(caret.pixels[1 * 6 + 2] & caret.pixels[1 * 6 + 4] & caret.pixels[2 * 6 + 2], 1);
    const Glyph& bar = *font_glyphs['|'];
    for (int r = 1; r < 6; r++)
        EXPECT_EQ(bar.pixels[r * 6 + r], 1);
}

TEST_F(Text, OpaqueAPaintsTheWholeCell)
{
    draw_text_opaque(0, 0, FG, BG, "A");
    const int fg[][2] = {{3, 1}, {2, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {1, 4}, {5, 4}, {1, 5}, {5, 5}};
    for (const auto& p : fg)
        EXPECT_EQ(at(p[0], p[1]), FG) << p[0] << "," << p[1];
    EXPECT_EQ(count(FG), 12u);
    EXPECT_EQ(count(BG), 24u);
    EXPECT_EQ(at(6, 0), UNTOUCHED);
    EXPECT_EQ(at(0, 6), UNTOUCHED);
}

TEST_F(Text, SpacesEmptyTextsAndLettersWithoutAGlyph)
{
    draw_text(10, 10, FG, "");
    draw_text_opaque(10, 10, FG, BG, "");
    EXPECT_EQ(count(UNTOUCHED), 64000u);
    draw_text(0, 0, FG, " a\x01\x7F");
    EXPECT_EQ(count(UNTOUCHED), 64000u);
    draw_text_opaque(0, 0, FG, BG, " a");
    EXPECT_EQ(count(BG), 72u);  // two empty cells in the background colour
    draw_text(12, 0, FG, "I");  // the pen after two cells is at column 12
    EXPECT_EQ(at(13, 1), FG);
    EXPECT_EQ(at(12, 1), UNTOUCHED);
}

TEST_F(Text, TextCoversExactlyItsCells)
{
    draw_text_opaque(7, 3, FG, BG, "HI 42");
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            bool inside = x >= 7 && x < 7 + 30 && y >= 3 && y < 9;
            EXPECT_EQ(at(x, y) != UNTOUCHED, inside) << x << "," << y;
            if (!inside && at(x, y) != UNTOUCHED)
                return;
        }
}

TEST_F(Text, NothingIsWrittenOutsideTheScreen)
{
    draw_text_opaque(316, 196, FG, BG, "WWWW");  // crosses the right and bottom edges
    EXPECT_EQ(count(FG) + count(BG), 4u * 4u);   // only columns 316..319 of rows 196..199
    EXPECT_EQ(at(316, 196), BG);
    draw_text_opaque(-3, -3, FG, BG, "M");
    EXPECT_EQ(at(0, 0), FG);  // cell pixel (3, 3) of M
    EXPECT_EQ(at(2, 2), FG);  // cell pixel (5, 5)
    EXPECT_EQ(at(0, 1), BG);  // cell pixel (3, 4)
    std::memset(pc_display_ram, UNTOUCHED, sizeof pc_display_ram);
    draw_text(2000000000, 2000000000, FG, "XYZ");
    draw_text_opaque(-2000000000, 150, FG, BG, std::string(3000, 'X').c_str());
    EXPECT_EQ(count(UNTOUCHED), 64000u);
    // 100 cells from column 0 on the last row: only that row's 320 pixels change.
    draw_text_opaque(0, 199, FG, BG, std::string(100, 'M').c_str());
    EXPECT_EQ(count(UNTOUCHED), 64000u - 320u);
    for (int x = 0; x < 320; x++)
        EXPECT_EQ(at(x, 199), BG);  // row 0 of every cell is empty
}

}  // namespace
