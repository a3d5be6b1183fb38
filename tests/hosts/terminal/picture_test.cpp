// The terminal host's picture: where it goes at the 4:3 shape, the box
// filter that scales it, and the 256-colour palette.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hosts/terminal/picture.h"

namespace {

TEST(TerminalPicture, LargestCentredFourByThreePicture)
{
    struct Case {
        int columns, rows;
        double aspect;
        int left, top, width, height;
    };
    const Case cases[] = {
        {80, 24, 1.0, 8, 0, 64, 48},      // the classic terminal: height decides
        {120, 30, 1.0, 20, 0, 80, 60},
        {100, 40, 1.0, 0, 2, 100, 75},    // width decides; black bands above and below
        {400, 120, 1.0, 40, 0, 320, 240},  // larger than the picture: as wide as the screen, 4:3
        {400, 400, 1.0, 40, 280, 320, 240},  // no larger than that, however large the terminal
        {65535, 65535, 1.0, 32607, 65415, 320, 240},
        {80, 24, 0.8, 0, 0, 80, 48},      // narrower pixels: a wider picture fits
        {80, 24, 2.0, 24, 0, 32, 48},     // wider ones: a narrower picture
        {1, 1, 1.0, 0, 0, 1, 1},
        {0, 0, 1.0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        PictureLayout l = fit_picture(c.columns, c.rows, c.aspect);
        EXPECT_EQ(std::vector<int>({l.left, l.top, l.width, l.height}),
                  std::vector<int>({c.left, c.top, c.width, c.height}))
            << c.columns << "x" << c.rows << " " << c.aspect;
    }
}

TEST(TerminalPicture, TheLastRowIsLeftToTheRates)
{
    struct Case {
        int columns, rows;
        int width, height;  // the picture, in half-block pixels
    };
    const Case cases[] = {
        {160, 60, 157, 118},  // would be 160x120, every row
        {160, 62, 160, 120},  // a row to spare already: as it was
        {80, 24, 61, 46},
        {80, 1, 2, 2},        // one row: none to spare
    };
    for (const Case& c : cases) {
        PictureLayout l = fit_picture_above_status_row(c.columns, c.rows, 1.0);
        EXPECT_EQ(std::vector<int>({l.width, l.height}), std::vector<int>({c.width, c.height}))
            << c.columns << "x" << c.rows;
        if (c.rows > 1) {
            EXPECT_LT(last_picture_row(l), c.rows - 1) << c.columns << "x" << c.rows;
        }
        EXPECT_EQ(l.rows, c.rows);
    }
}

TEST(TerminalPicture, BoxWeightsCoverEverySourcePixelOnce)
{
    for (int length : {1, 7, 64, 199, 200, 240, 320, 321, 640}) {
        BoxAxis axis = box_axis(GRAPHICS_HEIGHT, length);
        std::vector<int> per_source(GRAPHICS_HEIGHT, 0);
        for (const auto& pixel : axis.pixels) {
            int sum = 0;
            for (const BoxWeight& w : pixel) {
                sum += w.weight;
                per_source[w.source] += w.weight;
            }
            EXPECT_EQ(sum, GRAPHICS_HEIGHT) << length;
        }
        for (int s = 0; s < GRAPHICS_HEIGHT; s++)
            EXPECT_EQ(per_source[s], length) << length << " source " << s;
    }
}

// A DAC whose entry i is grey i / 4, and one entry of pure colour.
void grey_dac(uint8_t dac[256][3])
{
    for (int i = 0; i < 256; i++)
        dac[i][0] = dac[i][1] = dac[i][2] = static_cast<uint8_t>(i / 4);
    dac[7][0] = 0x3F;
    dac[7][1] = 0;
    dac[7][2] = 0;
}

TEST(TerminalPicture, ScalingAveragesTheAreaEachPixelCovers)
{
    uint8_t dac[256][3];
    grey_dac(dac);
    std::vector<uint8_t> pixels(GRAPHICS_WIDTH * GRAPHICS_HEIGHT);
    for (int y = 0; y < GRAPHICS_HEIGHT; y++)
        for (int x = 0; x < GRAPHICS_WIDTH; x++)
            pixels[y * GRAPHICS_WIDTH + x] = x % 2 ? 252 : 0;  // alternate black and white columns
    pixels[0] = 7;                                            // one red pixel in the corner
    std::vector<uint32_t> out;

    scale_picture(pixels.data(), dac, box_axis(GRAPHICS_WIDTH, 160), box_axis(GRAPHICS_HEIGHT, 100), out);
    ASSERT_EQ(out.size(), 160u * 100u);
    EXPECT_EQ(out[1], 0x808080u);  // half white (255 widened), half black: 127.5 rounds up
    EXPECT_EQ(out[0], 0xBF8080u);  // red, white / black, white: 765 / 4 = 191.25, 510 / 4 = 127.5
    EXPECT_EQ(out[160 * 99 + 159], 0x808080u);

    scale_picture(pixels.data(), dac, box_axis(GRAPHICS_WIDTH, 640), box_axis(GRAPHICS_HEIGHT, 200), out);
    EXPECT_EQ(out[2], 0xFFFFFFu);  // scaled up: each source pixel twice
    EXPECT_EQ(out[3], 0xFFFFFFu);
    EXPECT_EQ(out[4], 0x000000u);

    scale_picture(pixels.data(), dac, box_axis(GRAPHICS_WIDTH, 1), box_axis(GRAPHICS_HEIGHT, 1), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0] >> 16, static_cast<uint32_t>(std::lround((255.0 * 32000 + 255) / 64000)));
}

TEST(TerminalPicture, NearestColourOfThe256Palette)
{
    struct Case {
        uint32_t rgb;
        int entry;
    };
    const Case cases[] = {
        {0x000000, 16},  {0xFFFFFF, 231}, {0xFF0000, 196}, {0x5F87AF, 67},
        {0x808080, 244}, {0x080808, 232}, {0xEEEEEE, 255}, {0x3B0000, 52},  // dark red: cube, not grey
        {0x9E6939, 130}, {0xBE7949, 137},  // the city's roof browns stay brown, not mauve (131)
    };
    for (const Case& c : cases)
        EXPECT_EQ(nearest_256_colour(c.rgb), c.entry) << std::hex << c.rgb;
}

}  // namespace
